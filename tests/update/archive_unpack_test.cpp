// Unpacking program archives: what a release holds comes out as it was
// packed, and an archive that could write anywhere else is refused whole
// before a single byte is written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tar_builder.h"
#include "temporary_folder.h"
#include "update/archive_unpack.h"

namespace harkwell {
namespace {

using test::File;
using test::Folder;
using test::Hardlink;
using test::Symlink;
using test::TarEntry;

namespace fs = std::filesystem;

// Each test gets a fresh temporary folder holding the archive file and an empty "new" folder as
// destination. Unpack writes the bytes to download.tar and unpacks them with the program name
// "harkwell".
class ArchiveUnpack : public ::testing::Test {
 protected:
  UnpackResult Unpack(const std::string& archiveBytes, const UnpackLimits& limits = {}) {
    test::WriteBytes(archive_, archiveBytes);
    return UnpackProgramArchive(archive_, destination_, "harkwell", limits);
  }
  bool DestinationEmpty() const { return fs::is_empty(destination_); }
  // lstat reads a link's own mode rather than its target's. Masking with 07777 drops the file-type
  // bits but keeps the set-id bits, so a surviving 04755 would be visible.
  unsigned ModeOf(const fs::path& path) const {
    struct stat status{};
    ::lstat(path.c_str(), &status);
    return status.st_mode & 07777;
  }

  test::TemporaryFolder folder_;
  fs::path archive_ = folder_.Path() / "download.tar";
  // Members are initialized in declaration order, so folder_ exists before this lambda creates
  // "new" inside it.
  fs::path destination_ = [this] {
    fs::create_directory(folder_.Path() / "new");
    return folder_.Path() / "new";
  }();
};

// Both long names exceed the 100-byte name field of a classic tar header. The second is also
// written through a pax path record, as paxPath asks.
TEST_F(ArchiveUnpack, AReleaseFolderComesOutAsPackedWithLinksModesAndLongNames) {
  const std::string deepName = "docs/" + std::string(120, 'n') + ".txt";
  const std::string paxName = "docs/" + std::string(150, 'p') + ".txt";
  TarEntry pax = File(paxName, "pax");
  pax.paxPath = true;
  const std::vector<TarEntry> entries = {
      Folder("harkwell-9.9.9/"),
      File("harkwell-9.9.9/harkwell", "#!/bin/sh\n", 04755),  // the set-id bit never survives
      File("harkwell-9.9.9/harkwell-program.so.1", "program"),
      Symlink("harkwell-9.9.9/harkwell-program.so", "harkwell-program.so.1"),
      Hardlink("harkwell-9.9.9/copy.so", "harkwell-9.9.9/harkwell-program.so.1"),
      Symlink("harkwell-9.9.9/docs/up", "../harkwell"),
      File("harkwell-9.9.9/" + deepName, "deep"),
      [&] {
        // The copy keeps paxPath set while its path gains the release folder prefix.
        TarEntry entry = pax;
        entry.path = "harkwell-9.9.9/" + paxName;
        return entry;
      }(),
  };
  // The same entries are tested under both compressions. The destination is rebuilt each round, so
  // the xz round cannot pass on files left by the gzip round.
  for (const bool xz : {false, true}) {
    SCOPED_TRACE(xz ? "xz" : "gzip");
    fs::remove_all(destination_);
    fs::create_directory(destination_);
    const std::string tar = test::TarBytes(entries);
    const UnpackResult result = Unpack(xz ? test::Xzed(tar) : test::Gzipped(tar));
    ASSERT_TRUE(result.ok) << result.problem;
    const fs::path program = destination_ / "harkwell-9.9.9";
    EXPECT_EQ(result.programFolder, program);
    EXPECT_EQ(test::ReadBytes(program / "harkwell"), "#!/bin/sh\n");
    // The file was packed as 04755 and comes out as 0755, without its set-user-id bit.
    EXPECT_EQ(ModeOf(program / "harkwell"), 0755u);
    EXPECT_EQ(fs::read_symlink(program / "harkwell-program.so"), "harkwell-program.so.1");
    EXPECT_EQ(test::ReadBytes(program / "copy.so"), "program");
    EXPECT_EQ(fs::read_symlink(program / "docs/up"), "../harkwell");
    EXPECT_EQ(test::ReadBytes(program / deepName), "deep");
    EXPECT_EQ(test::ReadBytes(program / paxName), "pax");
  }
}

// With "./" members and the program at the top there is no single release folder, so the
// destination itself becomes the program folder.
TEST_F(ArchiveUnpack, MembersAtTheTopMakeTheDestinationTheProgramFolder) {
  const UnpackResult result = Unpack(test::Gzipped(test::TarBytes(
      {Folder("./"), File("./harkwell", "x", 0755), File("docs/readme.txt", "read me")})));
  ASSERT_TRUE(result.ok) << result.problem;
  EXPECT_EQ(result.programFolder, destination_);
  EXPECT_EQ(test::ReadBytes(destination_ / "docs/readme.txt"), "read me");
}

struct HostileCase {
  const char* name;
  std::vector<TarEntry> entries;
  const char* problem;  // a part of the refusal's explanation
};

// Each case must be refused with a problem text containing the given fragment. The destination
// must stay empty, and no "evil" may appear in the temporary folder, which is where "../evil" and
// "docs/../../evil" would land.
TEST_F(ArchiveUnpack, AnArchiveThatCouldWriteElsewhereIsRefusedBeforeAnythingIsWritten) {
  const TarEntry program = File("harkwell", "x", 0755);
  // Every case except the last two includes a real program, so each refusal comes from the hostile
  // member rather than from a missing program.
  const std::vector<HostileCase> cases = {
      {"climbing out", {program, File("../evil", "x")}, "climbs"},
      {"climbing out midway", {program, File("docs/../../evil", "x")}, "climbs"},
      {"absolute path", {program, File("/tmp/evil", "x")}, "absolute"},
      {"link to the root", {program, Symlink("root", "/")}, "points outside"},
      {"link climbing out", {program, Symlink("docs/out", "../../x")}, "points outside"},
      {"link through a link", {program, Folder("x/"), Symlink("x/up", ".."), Symlink("escape", "x/up/..")},
       "through another link"},
      {"file beneath a link", {program, Folder("real/"), Symlink("lib", "real"), File("lib/evil", "x")},
       "beneath a file or link"},
      {"link over a folder", {program, File("lib/a", "x"), Symlink("lib", "/")}, "appears twice"},
      {"hard link outside", {program, Hardlink("passwd", "/etc/passwd")}, "does not name an earlier file"},
      {"hard link to nothing", {program, Hardlink("copy", "missing")}, "does not name an earlier file"},
      {"device", {program, TarEntry{"dev", '3', {}, {}, 0600}}, "device"},
      {"pipe", {program, TarEntry{"pipe", '6', {}, {}, 0600}}, "device"},
      {"member twice", {program, File("a", "1"), File("a", "2")}, "appears twice"},
      {"no program", {File("readme.txt", "x")}, "no program"},
      {"program is a link", {File("real", "x"), Symlink("harkwell", "real")}, "no program"},
  };
  for (const HostileCase& hostile : cases) {
    SCOPED_TRACE(hostile.name);
    const UnpackResult result = Unpack(test::Gzipped(test::TarBytes(hostile.entries)));
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.problem.find(hostile.problem), std::string::npos) << result.problem;
    EXPECT_TRUE(DestinationEmpty());
    EXPECT_FALSE(fs::exists(folder_.Path() / "evil"));
  }
}

TEST_F(ArchiveUnpack, DamagedOrForeignFilesAreRefusedWithoutWriting) {
  // The 5000-byte program spans several 512-byte blocks. "truncated tar" keeps only the first 1024
  // bytes, which is the header and one data block.
  const std::string good = test::TarBytes({File("harkwell", std::string(5000, 'h'), 0755)});
  std::string badChecksum = good;
  // Changing the first name byte without updating the header checksum makes that header fail its
  // checksum check.
  badChecksum[0] = 'X';
  const std::string gzip = test::Gzipped(good);
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"truncated gzip", gzip.substr(0, gzip.size() / 2)},
      {"truncated tar", test::Gzipped(good.substr(0, 1024))},
      {"damaged header", test::Gzipped(badChecksum)},
      {"not an archive", std::string(4096, 'z')},
      {"empty file", ""},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    const UnpackResult result = Unpack(bytes);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.problem.empty());
    EXPECT_TRUE(DestinationEmpty());
  }
}

// The 10000-byte program exceeds a 5000-byte limit, and two members exceed maxMembers of 1. The
// destination stays empty after both refusals, and default limits accept the same archive, which
// shows the limits caused the refusals.
TEST_F(ArchiveUnpack, LimitsOnSizeAndMemberCountStopABomb) {
  const std::string tar = test::TarBytes({File("harkwell", std::string(10000, 'a'), 0755), File("b", "b")});
  UnpackLimits small;
  small.maxBytes = 5000;
  EXPECT_FALSE(Unpack(test::Gzipped(tar), small).ok);
  UnpackLimits few;
  few.maxMembers = 1;
  EXPECT_FALSE(Unpack(test::Gzipped(tar), few).ok);
  EXPECT_TRUE(DestinationEmpty());
  EXPECT_TRUE(Unpack(test::Gzipped(tar)).ok);
}

}  // namespace
}  // namespace harkwell
