// The running program's settings file: saves are written on their own thread
// (the UI never waits on the disk), bursts of saves coalesce, and the file is
// still replaced atomically with every unknown line kept.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "settings/background_writer.h"
#include "settings/settings_store.h"
#include "settings/temp_folder.h"
#include "settings/test_environment.h"

namespace harkwell {
namespace {

using testing::ReadText;
using testing::TempFolder;
using testing::WriteText;

TEST(BackgroundFileWriter, ContentsHandedOverDuringAWriteCoalesceAndNeverWaitForTheDisk) {
  std::mutex mutex;
  std::condition_variable changed;
  bool diskFree = false;
  std::vector<std::string> written;
  {
    BackgroundFileWriter writer([&](const std::filesystem::path&, std::string_view content) {
      std::unique_lock lock(mutex);
      written.emplace_back(content);
      changed.notify_all();
      // The first write stands for a disk that takes its time.
      changed.wait(lock, [&] { return diskFree; });
      return true;
    });
    writer.Write("settings.ini", "first");
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return !written.empty(); });
    }
    // The disk is busy: these return at once, and only the newest is kept.
    writer.Write("settings.ini", "second");
    writer.Write("settings.ini", "third");
    {
      std::lock_guard lock(mutex);
      EXPECT_EQ(written, std::vector<std::string>{"first"});
      diskFree = true;
    }
    changed.notify_all();
    EXPECT_TRUE(writer.Flush());
    EXPECT_EQ(written, (std::vector<std::string>{"first", "third"}));
    writer.Write("settings.ini", "last");
  }  // the destructor writes what still waits
  EXPECT_EQ(written.back(), "last");
}

class SettingsStoreTest : public ::testing::Test {
 protected:
  std::unique_ptr<SettingsStore> OpenStore() {
    SettingsLoadContext context;
    context.executableDirectory = folder_.Path();
    context.environment = testing::FakeEnvironment({});
    auto store = std::make_unique<SettingsStore>(folder_ / "Harkwell.ini", testing::OfflineSecretStore(folder_.Path()),
                                                 context);
    store->Load();
    return store;
  }

  TempFolder folder_;
};

TEST_F(SettingsStoreTest, SavesLandWholeWithEveryForeignLineKept) {
  // A big hand-grown file: sections the program does not know, before and after its own.
  std::string foreign = "[Notes]\n";
  for (int line = 0; line < 20000; ++line) foreign += "Note" + std::to_string(line) + "=kept as it is\n";
  WriteText(folder_ / "Harkwell.ini", foreign + "[Playback]\nShuffle=0\n[Tail]\nlast=1\n");
  auto store = OpenStore();
  for (int press = 0; press < 5; ++press) {
    store->Values().shuffle = !store->Values().shuffle;
    store->Save();
  }
  store->Flush();
  const std::string text = ReadText(folder_ / "Harkwell.ini");
  EXPECT_EQ(text.substr(0, foreign.size()), foreign);
  EXPECT_NE(text.find("[Playback]\nShuffle=1\n"), std::string::npos);
  EXPECT_NE(text.find("[Tail]\nlast=1\n"), std::string::npos);
  for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".Harkwell.ini")) << entry.path();  // no temporary
  }

  // The last change before the store goes is written too.
  store->Values().shuffle = false;
  store->Save();
  store.reset();
  EXPECT_NE(ReadText(folder_ / "Harkwell.ini").find("[Playback]\nShuffle=0\n"), std::string::npos);
}

}  // namespace
}  // namespace harkwell
