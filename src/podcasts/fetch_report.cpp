// The fetch report's text. The URL is shown without any user name or
// password written into it.
#include "podcasts/fetch_report.h"

#include <algorithm>

#include "podcasts/feed_encoding.h"
#include "podcasts/url_text.h"

namespace harkwell {

std::string ReportPreview(std::string_view body) {
  std::size_t cut = std::min(body.size(), kReportPreviewBytes);
  // Step back over a character that the 400-byte boundary splits.
  for (int back = 0; back < 3 && cut > 0 && cut < body.size() && (static_cast<unsigned char>(body[cut]) & 0xC0) == 0x80;
       ++back) {
    --cut;
  }
  return RepairUtf8(body.substr(0, cut));
}

std::string FormatFetchReport(std::string_view feedUrl, const FetchReport& report) {
  std::string text = "Feed URL:\n" + UrlWithoutCredentials(feedUrl) + "\n\n";
  text += "HTTP status: " + (report.httpStatus == 0 ? std::string("(not reached)") : std::to_string(report.httpStatus)) + "\n";
  if (report.networkError != 0) {
    text += "Network error: " + std::to_string(report.networkError);
    if (!report.errorText.empty()) text += " - " + report.errorText;
    text += "\n";
  } else if (!report.errorText.empty()) {
    text += "Error: " + report.errorText + "\n";
  }
  text += "Bytes received: " + std::to_string(report.bytesReceived) + "\n";
  text += "<item> tags in XML: " + std::to_string(report.itemTags) + "\n";
  text += "Episodes extracted (had audio URL + title): " + std::to_string(report.episodes) + "\n";
  if (!report.preview.empty()) text += "\nResponse preview (first 400 chars):\n" + report.preview;
  return text;
}

}  // namespace harkwell
