// Loading libmpv at run time: the order of the attempts, the reasons kept
// for the open error, the log lines, and the names an environment can set.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "support/log.h"
#include "video/mpv_library.h"

namespace harkwell {
namespace {

namespace fs = std::filesystem;

class MpvLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name holds the process id. "program" stands in for the executable's directory,
    // and logging goes to a file inside the folder so that Log() can read what Load wrote.
    folder_ = fs::temp_directory_path() / ("harkwell-mpv-library-" + std::to_string(::getpid()));
    fs::create_directories(folder_ / "program");
    LogStart(folder_ / "harkwell.log");
  }
  void TearDown() override {
    // Logging stops before the folder and its log file are removed.
    LogStop();
    fs::remove_all(folder_);
  }
  std::string Log() {
    std::ifstream in(folder_ / "harkwell.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path folder_;
};

TEST_F(MpvLibraryTest, TheSystemLibraryLoadsWithEveryFunction) {
  // detail starts out non-empty to show that a successful load clears it.
  std::string detail = "stale";
  std::unique_ptr<MpvLibrary> library = MpvLibrary::Load(folder_ / "program", {"libmpv.so.2", "libmpv.so.1"}, detail);
  ASSERT_NE(library, nullptr) << detail;
  EXPECT_TRUE(detail.empty());
  EXPECT_EQ(library->Path(), "libmpv.so.2");
  // The high 16 bits of the client API version are its major number.
  EXPECT_GE(library->Api().client_api_version() >> 16, 1u);
  EXPECT_NE(library->Api().terminate_destroy, nullptr);
  const std::string log = Log();
  // The program folder is tried first and holds no copy, so the log notes the missing file before
  // the system name loads.
  EXPECT_NE(log.find("file not present at this path"), std::string::npos) << log;
  EXPECT_NE(log.find("  -> loaded OK"), std::string::npos) << log;
}

TEST_F(MpvLibraryTest, ACopyBesideTheProgramComesFirst) {
  fs::create_directories(folder_ / "program" / "lib");
  const fs::path bundled = folder_ / "program" / "lib" / "libmpv.so.2";
  // The symlink points at the system library, so a load through it succeeds and Path() must name
  // the bundled path.
  fs::create_symlink("/usr/lib/x86_64-linux-gnu/libmpv.so.2", bundled);
  std::string detail;
  std::unique_ptr<MpvLibrary> library = MpvLibrary::Load(folder_ / "program", {"libmpv.so.2"}, detail);
  ASSERT_NE(library, nullptr) << detail;
  EXPECT_EQ(library->Path(), bundled.string());
}

TEST_F(MpvLibraryTest, TheLastFailureIsKeptAndLogged) {
  std::string detail;
  EXPECT_EQ(MpvLibrary::Load(folder_ / "program", {"libmpv-gone.so.2", "libmpv-gone.so.1"}, detail), nullptr);
  // Only the error of the last attempt is kept: libmpv-gone.so.1, not .so.2.
  EXPECT_EQ(detail,
            "dlopen(\"libmpv-gone.so.1\") failed: libmpv-gone.so.1: cannot open shared object file: No such file or "
            "directory");
  const std::string log = Log();
  for (const char* line : {"Trying " , "libmpv-gone.so.2", "  -> failed: ", "All load attempts failed. Last error: "}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }

  // A library that is not libmpv lacks the functions: the first missing one is named.
  EXPECT_EQ(MpvLibrary::Load({}, {"libz.so.1"}, detail), nullptr);
  // libz opens but has no mpv functions. rfind at position 0 checks that detail starts with the
  // dlsym message for the first function looked up.
  EXPECT_EQ(detail.rfind("dlsym(\"mpv_client_api_version\") failed: ", 0), 0u) << detail;

  // With no file anywhere and no reason given, the first name is said missing.
  EXPECT_EQ(MpvLibrary::Load(folder_ / "program", {}, detail), nullptr);
  EXPECT_EQ(detail, "libmpv not found");
}

TEST(MpvLibraryNames, AnEnvironmentCanNameTheOnlyLibraryToTry) {
  // Builds a lookup that answers only for HARKWELL_LIBMPV and gives nothing for any other name.
  const auto environment = [](std::optional<std::string> value) -> EnvironmentLookup {
    return [value](std::string_view name) { return name == "HARKWELL_LIBMPV" ? value : std::nullopt; };
  };
  EXPECT_EQ(MpvLibraryNames(environment(std::nullopt)), (std::vector<std::string>{"libmpv.so.2", "libmpv.so.1"}));
  // An empty value counts as unset.
  EXPECT_EQ(MpvLibraryNames(environment("")), (std::vector<std::string>{"libmpv.so.2", "libmpv.so.1"}));
  EXPECT_EQ(MpvLibraryNames(environment("/opt/mpv/libmpv.so.2")), std::vector<std::string>{"/opt/mpv/libmpv.so.2"});
}

}  // namespace
}  // namespace harkwell
