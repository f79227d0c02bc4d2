// The values and texts of the information commands: the digit keys speak one
// item each, Shift with the digit shows it in the tag dialog. The command
// wiring only gathers the stream facts and hands them here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "media/tag_source.h"

namespace harkwell {

// In the order of the keys 1-9 and 0; the tag dialog commands are 270 + item.
enum class InfoItem { Title, Artist, Album, Year, Track, Genre, Comment, Format, Duration, FileName };

// 261-269 and 260 speak an item, 214 speaks the title too, 270-279 show one.
std::optional<InfoItem> SpokenInfoItemForCommand(int command);
std::optional<InfoItem> TagDialogItemForCommand(int command);
// The dialog's English title bar ("Title" ... "Filename"); never translated.
std::string_view TagDialogTitle(InfoItem item);

// A tag item's value: the tags first, then the ID3v1 fields. An album that is
// only known as a radio station's name comes back with `isStationName`.
struct TagItemValue {
  std::string text;
  bool isStationName = false;
};
// For Title ... Comment; the other items are not tags and give empty.
TagItemValue ReadTagItem(const TagSource& source, InfoItem item);

// Without an info handle every item says this.
std::string NothingPlayingText();

// "Artist: value", "Station: name", "No artist"... for Title ... Comment.
std::string TagItemAnnouncement(InfoItem item, const TagItemValue& value);
// The bare value or the dialog's "empty" text ("No track", ...).
std::string TagItemDialogText(InfoItem item, const TagItemValue& value);

// What the format command needs of the output stream and the info handle.
struct FormatFacts {
  double bitrateKbps = 0.0;  // the info handle's bitrate attribute
  int icyBitrateKbps = 0;    // IcyBitrate, used when the attribute is not above 0
  int sampleRate = 0;        // of the output stream
  int channels = 0;
  int bitsPerSample = 16;
  bool floatSamples = false;
};
// "128 kbps, 44100 Hz, stereo" or "16-bit, 44100 Hz, stereo"; with no facts
// (channel information unreadable) "Cannot get info".
std::string FormatAnnouncement(const std::optional<FormatFacts>& facts);
// "128 kbps, 44100 Hz, Stereo" from the info handle's own bitrate, sample
// rate and channels, or "Unknown bitrate".
std::string BitrateDialogText(double bitrateKbps, int sampleRate, int channels);

// "Duration: ..." from the tempo processor's length; without a length above
// 0, "Live stream" for a URL entry and "Unknown duration" otherwise.
std::string DurationAnnouncement(std::optional<double> lengthSeconds, bool entryIsUrl);
// "m:ss" or "h:mm:ss"; "Unknown duration" when the length is not known.
std::string DurationDialogText(std::optional<double> lengthSeconds);

// The current queue entry, or nothing for an invalid index: "URL: " and the
// whole URL, or "Filename: " and the part after the last "\" or "/".
std::string FileNameAnnouncement(std::optional<std::string_view> entry);
std::string FileNameDialogText(std::optional<std::string_view> entry);

}  // namespace harkwell
