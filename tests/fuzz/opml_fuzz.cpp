// Fuzzes the OPML reader with arbitrary subscription lists: every outline it
// keeps has an http(s) feed URL and a valid UTF-8 title, and the program's
// own export of what it read reads back to the same outlines.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/url.h"
#include "podcasts/opml.h"
#include "support/utf8.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto outlines = harkwell::ParseOpml(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<harkwell::PodcastSubscriptionRow> rows;
  for (const harkwell::OpmlOutline& outline : outlines) {
    Check(harkwell::net::IsHttpUrl(outline.url) && harkwell::IsValidUtf8(outline.title));
    harkwell::PodcastSubscriptionRow row;
    row.name = outline.title;
    row.feed_url = outline.url;
    rows.push_back(row);
  }
  const auto again = harkwell::ParseOpml(harkwell::OpmlDocument(rows));
  Check(again.size() == outlines.size());
  for (std::size_t i = 0; i < again.size(); ++i) {
    Check(again[i].url == outlines[i].url && again[i].title == outlines[i].title);
  }
  return 0;
}
