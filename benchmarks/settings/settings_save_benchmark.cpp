// H pressed with a settings file of 1,000,000 lines (a hand-grown section
// before the program's own): the time the UI thread spends in the save, and
// the time until the file is on disk, beside the synchronous save (update the
// document, write, sync, rename on the calling thread) in the same run.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/secret_store_linux.h"
#include "playlist/run_timing.h"
#include "settings/settings_io.h"
#include "settings/settings_store.h"

namespace {

namespace fs = std::filesystem;
using harkwell::bench::MsSince;

constexpr int kForeignLines = 1000000;
constexpr int kDefaultPresses = 10;

bool WriteBigSettingsFile(const fs::path& file) {
  std::ofstream out(file, std::ios::binary);
  out << "[Notes]\n";
  for (int line = 1; line < kForeignLines; ++line) out << "Note" << line << "=a line the program does not know\n";
  out << "[Playback]\nShuffle=0\n";
  return static_cast<bool>(out);
}

harkwell::SettingsLoadContext Context(const fs::path& folder) {
  harkwell::SettingsLoadContext context;
  context.executableDirectory = folder;
  context.environment = [](std::string_view) { return std::optional<std::string>(); };
  return context;
}

}  // namespace

int main(int argc, char** argv) {
  const int presses = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultPresses;
  harkwell::bench::NoteUnoptimisedBuild();
  // No keyring in a benchmark: the secret store falls back to its key file.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/harkwell-bench-bus", 1);
  const char* temporary = std::getenv("TMPDIR");
  std::string pattern = std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") +
                        "/harkwell-settings-bench-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path folder = pattern;
  const fs::path file = folder / "Harkwell.ini";
  if (!WriteBigSettingsFile(file)) return 1;

  harkwell::SettingsStore store(file, std::make_unique<harkwell::LinuxSecretStore>(folder), Context(folder));
  const auto loadStart = std::chrono::steady_clock::now();
  store.Load();
  store.LoadEffectSettings();
  const double loadMs = MsSince(loadStart);

  harkwell::LinuxSecretStore secrets(folder);
  std::vector<double> uiMs;
  std::vector<double> onDiskMs;
  std::vector<double> synchronousMs;
  for (int press = 0; press < presses; ++press) {
    // What H does: flip the value, save.
    store.Values().shuffle = !store.Values().shuffle;
    auto start = std::chrono::steady_clock::now();
    store.Save();
    uiMs.push_back(MsSince(start));
    store.Flush();
    onDiskMs.push_back(MsSince(start));

    // The same change saved the synchronous way, on the same document.
    store.Values().shuffle = !store.Values().shuffle;
    harkwell::IniFile& document = store.Document();
    start = std::chrono::steady_clock::now();
    harkwell::StoreSettings(document, store.Values(), secrets);
    const bool saved = document.Save();
    synchronousMs.push_back(MsSince(start));
    if (!saved) return 1;
  }
  std::error_code error;
  const auto size = fs::file_size(file, error);
  fs::remove_all(folder, error);

  std::printf("settings file of %d lines (%.1f MB); load %.0f ms; %d presses of H\n", kForeignLines,
              static_cast<double>(size) / 1e6, loadMs, presses);
  harkwell::bench::PrintRuns("UI thread's part of the save:", harkwell::bench::Summarize(uiMs));
  harkwell::bench::PrintRuns("  until the file is on disk (own thread):", harkwell::bench::Summarize(onDiskMs));
  harkwell::bench::PrintRuns("synchronous save (reference):", harkwell::bench::Summarize(synchronousMs));
  return 0;
}
