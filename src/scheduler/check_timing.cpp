// The minute check's timing.
#include "scheduler/check_timing.h"

#include <charconv>

namespace harkwell {
namespace {

constexpr std::int64_t kMinuteMs = 60'000;

}  // namespace

int MsUntilNextCheck(std::int64_t wallMs, std::optional<int> periodMs) {
  if (periodMs) return *periodMs;
  std::int64_t intoMinute = wallMs % kMinuteMs;
  if (intoMinute < 0) intoMinute += kMinuteMs;
  // The first "boundary + margin" strictly after now: a timer that fired a
  // little early gets a second check just after the boundary it missed.
  std::int64_t wait = kMinuteMs - intoMinute + kBoundaryMarginMs;
  if (wait > kMinuteMs) wait -= kMinuteMs;
  return static_cast<int>(wait);
}

std::optional<int> CheckPeriodFromText(std::optional<std::string_view> text) {
  if (!text || text->empty()) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size() || value < 1 || value > kMinuteMs) {
    return std::nullopt;
  }
  return value;
}

}  // namespace harkwell
