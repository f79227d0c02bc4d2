// Fuzzes what the YouTube code reads from outside: yt-dlp's JSON lines, the
// Data API's answer with its HTML-escaped titles, pasted links and the titles
// that become file names. Checks that every entry has an id and a title,
// every text is well-formed UTF-8 and a result line is one line, that a link
// only ever yields a usable id, and that a file name stays one plain name.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/utf8.h"
#include "youtube/api_search.h"
#include "youtube/folder_download.h"
#include "youtube/youtube_links.h"
#include "youtube/ytdlp_entries.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckResult(const harkwell::VideoResult& result) {
  Check(!result.id.empty() && !result.title.empty());
  for (const std::string* text : {&result.id, &result.title, &result.channel, &result.duration}) {
    Check(harkwell::IsValidUtf8(*text));
  }
  for (char character : harkwell::ResultLine(result)) Check(static_cast<unsigned char>(character) >= 0x20);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (const harkwell::VideoResult& result : harkwell::ParseYtdlpEntries(bytes)) CheckResult(result);
  if (const auto page = harkwell::ParseApiSearchAnswer(bytes)) {
    for (const harkwell::VideoResult& result : page->results) CheckResult(result);
  }
  const std::string decoded = harkwell::DecodeHtmlEntities(bytes);
  Check(decoded.size() <= size * 2 + 4);
  if (harkwell::IsValidUtf8(bytes)) Check(harkwell::IsValidUtf8(decoded));

  static const harkwell::YouTubeDomains domains =
      harkwell::ParseYouTubeDomains("youtube.com,www.youtube.com,youtu.be", "https://www.youtube.com");
  if (const auto link = harkwell::ClassifyYouTubeUrl(bytes, domains)) {
    Check(!link->id.empty());
    if (link->kind != harkwell::YouTubeLinkKind::Channel) Check(harkwell::IsUsableId(link->id));
  }

  const std::string name = harkwell::DownloadFileName(bytes);
  Check(!name.empty() && name.size() <= 200 && name.front() != '.' && name.front() != ' ');
  Check(name.find('/') == std::string::npos && name.find('\0') == std::string::npos);
  if (harkwell::IsValidUtf8(bytes)) Check(harkwell::IsValidUtf8(name));
  return 0;
}
