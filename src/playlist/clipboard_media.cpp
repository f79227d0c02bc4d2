// The clipboard rules over text the UI port has already taken off the
// clipboard: file list first, then plain text lines.
#include "playlist/clipboard_media.h"

#include "playlist/audio_extensions.h"
#include "playlist/folder_scan.h"
#include "playlist/local_path.h"
#include "playlist/playlist_entry.h"
#include "playlist/text_decoding.h"

namespace harkwell {
namespace {

// Lines split at every CR or LF; runs of them are one break, so empty lines vanish.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t start = text.find_first_not_of("\r\n");
    if (start == std::string_view::npos) break;
    text.remove_prefix(start);
    const std::size_t end = text.find_first_of("\r\n");
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
  }
  return lines;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// A regular file or folder: folders are scanned, audio files appended. Names with a
// NUL byte are refused, since the system call would see a shorter name.
void AddLocalName(const std::string& name, std::vector<std::string>& list) {
  if (name.empty() || name.find('\0') != std::string::npos) return;
  if (CountCharacters(name) >= kMaxClipboardNameCharacters) return;
  const LocalPathKind kind = KindOfLocalPath(name);
  if (kind == LocalPathKind::Folder) {
    ScanFolder(name, list, 0);
  } else if (kind == LocalPathKind::File && HasSupportedAudioExtension(name)) {
    list.push_back(name);
  }
}

bool IsStreamAddress(std::string_view line) {
  return StartsWith(line, "http://") || StartsWith(line, "https://") || StartsWith(line, "mms://") ||
         StartsWith(line, "rtsp://");
}

}  // namespace

std::vector<std::string> ParseUriList(std::string_view uriList) {
  std::vector<std::string> paths;
  for (std::string_view line : SplitLines(uriList)) {
    line = TrimBlanks(line);
    if (line.empty() || line.front() == '#') continue;
    if (auto path = FileUriToPath(line)) paths.push_back(std::move(*path));
  }
  return paths;
}

std::vector<std::string> ReadClipboardMedia(const ClipboardContents& clipboard) {
  std::vector<std::string> list;
  if (clipboard.uriList) {
    for (const std::string& name : ParseUriList(*clipboard.uriList)) AddLocalName(name, list);
  }
  if (!list.empty() || !clipboard.text) return list;
  for (std::string_view line : SplitLines(*clipboard.text)) {
    line = TrimBlanks(line);
    if (line.empty()) continue;
    if (IsStreamAddress(line)) {
      list.emplace_back(line);
    } else if (line.front() == '/') {
      // Only absolute paths: a relative one would depend on the working folder.
      AddLocalName(std::string(line), list);
    }
  }
  return list;
}

std::string OpenUrlPrefill(std::string_view clipboardText) {
  const auto startsWithIgnoringCase = [&](std::string_view prefix) {
    if (clipboardText.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      char c = clipboardText[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != prefix[i]) return false;
    }
    return true;
  };
  if (startsWithIgnoringCase("http://") || startsWithIgnoringCase("https://")) return std::string(clipboardText);
  return {};
}

std::string LimitOpenUrl(std::string_view fieldText) {
  return std::string(KeepCharacters(fieldText, kMaxOpenUrlCharacters));
}

}  // namespace harkwell
