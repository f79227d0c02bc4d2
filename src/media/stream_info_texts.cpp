// The information commands that describe the stream rather than its tags:
// technical format, duration and file name, plus the command numbers.
#include <array>
#include <cmath>

#include "audio/decode/stream_factory.h"
#include "i18n/localize.h"
#include "media/info_texts.h"
#include "media/message_format.h"
#include "support/file_name.h"

namespace harkwell {
namespace {

// Indexed by InfoItem, so the order must match the enum; "Bitrate" is the title for the Format
// item.
constexpr std::array<std::string_view, 10> kDialogTitles{"Title", "Artist",  "Album",    "Year",    "Track",
                                                         "Genre", "Comment", "Bitrate", "Duration", "Filename"};

// Whole seconds of a usable length, or nothing.
std::optional<long long> WholeSeconds(std::optional<double> lengthSeconds) {
  // Absent, NaN, infinite, negative and above-1e12 lengths give nothing; the cast then truncates,
  // so 59.9 becomes 59.
  if (!lengthSeconds || !std::isfinite(*lengthSeconds) || *lengthSeconds < 0.0 || *lengthSeconds > 1e12) {
    return std::nullopt;
  }
  return static_cast<long long>(*lengthSeconds);
}

}  // namespace

std::optional<InfoItem> SpokenInfoItemForCommand(int command) {
  if (command == 214) return InfoItem::Title;
  if (command == 260) return InfoItem::FileName;
  // Keys 1 to 9: 261 is Title and 269 is Duration; 260, the 0 key, is FileName.
  if (command >= 261 && command <= 269) return static_cast<InfoItem>(command - 261);
  return std::nullopt;
}

std::optional<InfoItem> TagDialogItemForCommand(int command) {
  // 270 + item for all ten items, 270 Title to 279 FileName.
  if (command >= 270 && command <= 279) return static_cast<InfoItem>(command - 270);
  return std::nullopt;
}

std::string_view TagDialogTitle(InfoItem item) { return kDialogTitles[static_cast<std::size_t>(item)]; }

std::string FormatAnnouncement(const std::optional<FormatFacts>& facts) {
  if (!facts) return Localize("Cannot get info");
  // Any channel count other than 1 or 2, 0 included, is called multi-channel.
  std::string channels = facts->channels == 1   ? Localize("mono")
                         : facts->channels == 2 ? Localize("stereo")
                                                : Localize("multi-channel");
  // The info handle's bitrate wins; the ICY integer is used only when the attribute is 0, negative
  // or NaN.
  double bitrate = facts->bitrateKbps > 0.0 ? facts->bitrateKbps : facts->icyBitrateKbps;
  if (bitrate > 0.0) {
    // The double bitrate goes to %d and is truncated: 127.9 kbps is spoken as 127.
    return FormatMessage(Localize("%d kbps, %d Hz, %s"), {bitrate, static_cast<long long>(facts->sampleRate), channels});
  }
  // Without any bitrate the sample depth is spoken instead: 32 for float samples, 8 for 8-bit, 16
  // for every other depth.
  long long bits = facts->floatSamples ? 32 : facts->bitsPerSample == 8 ? 8 : 16;
  return FormatMessage(Localize("%d-bit, %d Hz, %s"), {bits, static_cast<long long>(facts->sampleRate), channels});
}

std::string BitrateDialogText(double bitrateKbps, int sampleRate, int channels) {
  // The negated comparison makes NaN count as unknown too.
  if (!(bitrateKbps > 0.0)) return Localize("Unknown bitrate");
  std::string channelText = channels == 1 ? Localize("Mono") : channels == 2 ? Localize("Stereo") : Localize("Multi-channel");
  // %.0f rounds, so 127.6 shows as "128 kbps".
  return FormatMessage(Localize("%.0f kbps, %d Hz, %s"), {bitrateKbps, static_cast<long long>(sampleRate), channelText});
}

std::string DurationAnnouncement(std::optional<double> lengthSeconds, bool entryIsUrl) {
  std::optional<long long> seconds = WholeSeconds(lengthSeconds);
  // A length between 0 and 1 second passes this test and is spoken as "Duration: 0 seconds";
  // exactly 0 counts as unknown or live.
  if (!seconds || !(*lengthSeconds > 0.0)) return Localize(entryIsUrl ? "Live stream" : "Unknown duration");
  long long hours = *seconds / 3600;
  // For 3725 seconds: 1 hour, 62 % 60 = 2 minutes, 5 seconds.
  long long minutes = *seconds / 60 % 60;
  long long rest = *seconds % 60;
  if (hours >= 1) {
    return FormatMessage(Localize("Duration: %d hours, %d minutes, %d seconds"), {hours, minutes, rest});
  }
  // Under an hour the hours part is dropped, and under a minute the minutes part too.
  if (minutes > 0) return FormatMessage(Localize("Duration: %d minutes, %d seconds"), {minutes, rest});
  return FormatMessage(Localize("Duration: %d seconds"), {rest});
}

std::string DurationDialogText(std::optional<double> lengthSeconds) {
  std::optional<long long> seconds = WholeSeconds(lengthSeconds);
  if (!seconds) return Localize("Unknown duration");
  long long hours = *seconds / 3600;
  long long minutes = *seconds / 60 % 60;
  long long rest = *seconds % 60;
  // Unlike the announcement, a zero length is shown ("0:00"); 3725 gives "1:02:05" and 125 gives
  // "2:05", minutes unpadded below an hour.
  if (hours >= 1) return FormatMessage("%d:%02d:%02d", {hours, minutes, rest});
  return FormatMessage("%d:%02d", {minutes, rest});
}

std::string FileNameAnnouncement(std::optional<std::string_view> entry) {
  // An invalid queue index says the same as having no info handle.
  if (!entry) return NothingPlayingText();
  // Network locations are named in full; local paths only by their final part.
  if (audio::IsNetworkLocation(*entry)) return Localize("URL: ") + std::string(*entry);
  return Localize("Filename: ") + std::string(FileNamePart(*entry));
}

std::string FileNameDialogText(std::optional<std::string_view> entry) {
  if (!entry) return NothingPlayingText();
  if (audio::IsNetworkLocation(*entry)) return std::string(*entry);
  return std::string(FileNamePart(*entry));
}

}  // namespace harkwell
