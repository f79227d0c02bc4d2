// What is known about one feed fetch, and the text the podcast dialog shows
// when a feed cannot be read. The report never holds credentials.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace harkwell {

inline constexpr std::size_t kReportPreviewBytes = 400;

struct FetchReport {
  int httpStatus = 0;    // 0: no answer
  int networkError = 0;  // the client's error code; 0 when none
  std::string errorText;
  std::uint64_t bytesReceived = 0;
  int itemTags = 0;
  int episodes = 0;
  std::string preview;  // the first 400 bytes of the body, as valid UTF-8
};

inline constexpr std::string_view kUnsupportedSchemeText = "Unsupported URL scheme (expected http:// or https://)";

// The report's text, one fact per line (the labels are not translated: the
// text is for whoever the user asks for help).
std::string FormatFetchReport(std::string_view feedUrl, const FetchReport& report);

// The body's first 400 bytes, cut back to a whole character.
std::string ReportPreview(std::string_view body);

}  // namespace harkwell
