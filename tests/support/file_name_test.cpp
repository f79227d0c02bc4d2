// The file name part of queue locations: "/" separates on Linux, a backslash
// belongs to the name; locations written on Windows keep their own rule.
#include <gtest/gtest.h>

#include "support/file_name.h"

namespace harkwell {
namespace {

TEST(FileName, OnlySlashSeparatesExceptInWindowsLocations) {
  const struct {
    const char* location;
    const char* name;
  } cases[] = {
      {"/home/ann/Music/back\\slash.mp3", "back\\slash.mp3"},
      {"/music/AC\\DC/T.N.T.flac", "T.N.T.flac"},
      {"relative\\name.ogg", "relative\\name.ogg"},
      {"C:\\Music\\a.mp3", "a.mp3"},
      {"c:/Music/b.mp3", "b.mp3"},
      {"\\\\server\\share\\c.mp3", "c.mp3"},
      {"http://radio.example/live/stream.mp3", "stream.mp3"},
      {"loose.mp3", "loose.mp3"},
      {"/music/folder/", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FileNamePart(c.location), c.name) << c.location;
}

}  // namespace
}  // namespace harkwell
