// Media found on the clipboard: the file list a file manager copies
// (text/uri-list), and otherwise stream addresses and paths written as text.
// The UI port reads the clipboard; these functions only read what it found.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harkwell {

// Names this long or longer (in characters) are skipped, like empty ones.
inline constexpr std::size_t kMaxClipboardNameCharacters = 32768;
// The Open URL field holds at most this many characters.
inline constexpr std::size_t kMaxOpenUrlCharacters = 2047;

struct ClipboardContents {
  std::optional<std::string> uriList;  // text/uri-list (or a file manager's copied-files list)
  std::optional<std::string> text;     // plain UTF-8 text
};

// The local paths of a uri-list, in order: '#' comment lines and anything that
// is not a local file:// URI are skipped, the rest percent-decoded.
std::vector<std::string> ParseUriList(std::string_view uriList);

// Files, folder contents and stream addresses on the clipboard. The file list
// wins when it yields anything; only then is the text read, line by line:
// "http://", "https://", "mms://" and "rtsp://" lines (exact case) as they
// stand, absolute paths of folders (scanned) and of supported audio files.
std::vector<std::string> ReadClipboardMedia(const ClipboardContents& clipboard);

// What the Open URL field starts with: the whole clipboard text when it begins
// with "http://" or "https://" (any case), otherwise nothing.
std::string OpenUrlPrefill(std::string_view clipboardText);
// The URL as the field stores it: at most kMaxOpenUrlCharacters characters.
std::string LimitOpenUrl(std::string_view fieldText);

}  // namespace harkwell
