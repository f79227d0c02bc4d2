// The placeholder extractor the catalogue checks rely on.
#include <gtest/gtest.h>

#include "i18n/printf_placeholders.h"

namespace harkwell::test {
namespace {

TEST(PrintfPlaceholders, ExtractsDirectivesInOrder) {
  struct Case {
    const char* text;
    std::vector<std::string> expected;
  };
  // A lone or invalid '%' shows up as "%", as in "100%)" or strftime's "%Y", while the valid
  // directives keep their full form.
  const Case cases[] = {
      {"no placeholder", {}},
      {"Downloading: %.1f MB / %.1f MB (%d%%)", {"%.1f", "%.1f", "%d", "%%"}},
      {"%d kbps, %d Hz, %s", {"%d", "%d", "%s"}},
      {"%-5ld|%+08.3lf|%*d|%.*s|%lld|%hhu|%zu", {"%-5ld", "%+08.3lf", "%*d", "%.*s", "%lld", "%hhu", "%zu"}},
      {"Volume %d %%", {"%d", "%%"}},
      {"100%", {"%"}},
      {"100%)", {"%"}},
      {"%Y=year, %d=day", {"%", "%d"}},
  };
  for (const Case& testCase : cases) {
    EXPECT_EQ(PrintfPlaceholders(testCase.text), testCase.expected) << testCase.text;
  }
}

}  // namespace
}  // namespace harkwell::test
