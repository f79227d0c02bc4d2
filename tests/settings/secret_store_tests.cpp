// The ApiKey never stands in the settings file in clear: the encrypted-file
// fallback, a Secret Service that never answers, and a real GNOME Keyring
// started for the test.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "settings/settings_io.h"
#include "settings/temp_folder.h"
#include "settings/test_environment.h"

namespace harkwell {
namespace {

using testing::ReadText;
using testing::TempFolder;
using testing::WriteText;

constexpr const char* kApiKey = "AIzaSyD-example-key-0123456789abcdef";

struct Loaded {
  Settings settings;
  IniFile ini;
};

Loaded LoadFrom(const std::filesystem::path& iniPath, SecretStore& secrets) {
  Loaded loaded{Settings{}, IniFile::Load(iniPath)};
  SettingsLoadContext context;
  context.environment = testing::FakeEnvironment({});
  LoadSettings(loaded.ini, loaded.settings, secrets, context);
  return loaded;
}

std::string StoredApiKey(const std::filesystem::path& iniPath) {
  return IniFile::Load(iniPath).Find("YouTube", "ApiKey").value_or("<missing>");
}

TEST(EncryptedSecretFallback, RoundTripWithoutSecretService) {
  TempFolder folder;
  const auto iniPath = folder / "Harkwell.ini";
  auto secrets = testing::OfflineSecretStore(folder.Path());
  Loaded first = LoadFrom(iniPath, *secrets);
  first.settings.apiKey = kApiKey;
  ASSERT_TRUE(SaveSettings(first.ini, first.settings, *secrets));

  const std::string stored = StoredApiKey(iniPath);
  EXPECT_EQ(stored.rfind("encrypted:v1:", 0), 0u) << stored;
  EXPECT_EQ(ReadText(iniPath).find("AIzaSyD"), std::string::npos);
  struct stat keyFile {};
  ASSERT_EQ(::stat((folder / "Harkwell.key").c_str(), &keyFile), 0);
  EXPECT_EQ(keyFile.st_mode & 0777, 0600u);

  auto restarted = testing::OfflineSecretStore(folder.Path());
  Loaded second = LoadFrom(iniPath, *restarted);
  EXPECT_EQ(second.settings.apiKey, kApiKey);
  ASSERT_TRUE(SaveSettings(second.ini, second.settings, *restarted));
  EXPECT_EQ(StoredApiKey(iniPath), stored);  // unchanged key, unchanged text

  // The same text under another user's key file is unreadable.
  TempFolder elsewhere;
  std::filesystem::copy_file(iniPath, elsewhere / "Harkwell.ini");
  auto stranger = testing::OfflineSecretStore(elsewhere.Path());
  EXPECT_EQ(LoadFrom(elsewhere / "Harkwell.ini", *stranger).settings.apiKey, "");
}

TEST(EncryptedSecretFallback, DamagedValueReadsEmptyAndIsKept) {
  TempFolder folder;
  const auto iniPath = folder / "Harkwell.ini";
  auto secrets = testing::OfflineSecretStore(folder.Path());
  const std::string stored = *secrets->Protect(kApiKey, "");
  std::string tampered = stored;
  tampered[tampered.size() - 6] = tampered[tampered.size() - 6] == 'A' ? 'B' : 'A';
  const std::string damaged[] = {tampered, "encrypted:v1:", "encrypted:v1:!!not base64!!",
                                 stored.substr(0, stored.size() / 2), "secret-service:"};
  for (const std::string& value : damaged) {
    SCOPED_TRACE(value);
    WriteText(iniPath, "[YouTube]\nApiKey=" + value + "\n");
    Loaded loaded = LoadFrom(iniPath, *secrets);
    EXPECT_EQ(loaded.settings.apiKey, "");
    ASSERT_TRUE(SaveSettings(loaded.ini, loaded.settings, *secrets));
    EXPECT_EQ(StoredApiKey(iniPath), value);  // nothing lost until the user types a new key
  }
  Loaded loaded = LoadFrom(iniPath, *secrets);
  loaded.settings.apiKey = "new-key";
  ASSERT_TRUE(SaveSettings(loaded.ini, loaded.settings, *secrets));
  EXPECT_EQ(LoadFrom(iniPath, *secrets).settings.apiKey, "new-key");
}

TEST(EncryptedSecretFallback, HandTypedKeyIsProtectedAtTheNextSaveAndClearingWorks) {
  TempFolder folder;
  const auto iniPath = folder / "Harkwell.ini";
  auto secrets = testing::OfflineSecretStore(folder.Path());
  WriteText(iniPath, std::string("[YouTube]\nApiKey=") + kApiKey + "\n");
  Loaded loaded = LoadFrom(iniPath, *secrets);
  EXPECT_EQ(loaded.settings.apiKey, kApiKey);
  ASSERT_TRUE(SaveSettings(loaded.ini, loaded.settings, *secrets));
  EXPECT_EQ(ReadText(iniPath).find("AIzaSyD"), std::string::npos);
  EXPECT_EQ(LoadFrom(iniPath, *secrets).settings.apiKey, kApiKey);

  loaded.settings.apiKey.clear();
  ASSERT_TRUE(SaveSettings(loaded.ini, loaded.settings, *secrets));
  EXPECT_EQ(StoredApiKey(iniPath), "");
}

// A bus socket that accepts connections and never says a word: the store
// must give up in bounded time and fall back to the encrypted file.
TEST(EncryptedSecretFallback, SilentSessionBusDoesNotHang) {
  TempFolder folder;
  const auto socketPath = folder / "bus";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  if (std::getenv("HARKWELL_KEYRING_SESSION") == nullptr) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socketPath.string()).c_str(), 1);
  }

  LinuxSecretStore secrets(folder.Path(), std::chrono::milliseconds(300));
  const auto stored = secrets.Protect(kApiKey, "");
  const auto again = secrets.Protect(kApiKey, "");  // no second wait: the service is known to be silent
  testing::WithoutSessionBus();
  ::close(listener);  // the abandoned call now fails and ends by itself
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->rfind("encrypted:v1:", 0), 0u);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(secrets.Unprotect(*stored), kApiKey);
}

// --- The Secret Service itself, against a real GNOME Keyring ----------------

std::string RunCommand(const std::string& command, int& exitCode) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    exitCode = -1;
    return output;
  }
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) output += buffer.data();
  const int status = ::pclose(pipe);
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}

// Runs inside the private session bus with an unlocked keyring.
void CheckRealKeyring() {
  TempFolder folder;
  const auto iniPath = folder / "Harkwell.ini";
  LinuxSecretStore secrets(folder.Path(), std::chrono::milliseconds(20000));
  Loaded loaded = LoadFrom(iniPath, secrets);
  loaded.settings.apiKey = kApiKey;
  ASSERT_TRUE(SaveSettings(loaded.ini, loaded.settings, secrets));

  const std::string marker = StoredApiKey(iniPath);
  ASSERT_EQ(marker.rfind("secret-service:", 0), 0u) << marker;
  const std::string id = marker.substr(std::string_view("secret-service:").size());
  EXPECT_EQ(ReadText(iniPath).find("AIzaSyD"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder / "Harkwell.key"));
  int exitCode = 0;
  EXPECT_EQ(RunCommand("secret-tool lookup id '" + id + "'", exitCode), kApiKey);  // seen by other clients too

  LinuxSecretStore restarted(folder.Path(), std::chrono::milliseconds(20000));
  Loaded reloaded = LoadFrom(iniPath, restarted);
  EXPECT_EQ(reloaded.settings.apiKey, kApiKey);
  reloaded.settings.apiKey = "second-key";
  ASSERT_TRUE(SaveSettings(reloaded.ini, reloaded.settings, restarted));
  EXPECT_EQ(StoredApiKey(iniPath), marker);  // the same item, updated
  EXPECT_EQ(RunCommand("secret-tool lookup id '" + id + "'", exitCode), "second-key");

  reloaded.settings.apiKey.clear();
  ASSERT_TRUE(SaveSettings(reloaded.ini, reloaded.settings, restarted));
  EXPECT_EQ(StoredApiKey(iniPath), "");
  RunCommand("secret-tool lookup id '" + id + "'", exitCode);
  EXPECT_NE(exitCode, 0);  // the keyring item is gone

  // A marker whose item was removed behind our back reads as empty and stays.
  WriteText(iniPath, "[YouTube]\nApiKey=" + marker + "\n");
  Loaded orphan = LoadFrom(iniPath, restarted);
  EXPECT_EQ(orphan.settings.apiKey, "");
  ASSERT_TRUE(SaveSettings(orphan.ini, orphan.settings, restarted));
  EXPECT_EQ(StoredApiKey(iniPath), marker);
}

TEST(SecretServiceKeyring, StoresTheKeyInARealKeyring) {
  if (std::getenv("HARKWELL_KEYRING_SESSION") != nullptr) {
    CheckRealKeyring();
    return;
  }
  int exitCode = 0;
  RunCommand("command -v dbus-run-session gnome-keyring-daemon secret-tool >/dev/null 2>&1", exitCode);
  if (exitCode != 0) GTEST_SKIP() << "dbus-run-session, gnome-keyring-daemon or secret-tool is not installed";

  // This test program runs itself again inside a private session bus, with a
  // keyring in a private home unlocked by a password on standard input.
  TempFolder home;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  WriteText(home / "session.sh",
            "export HOME='" + home.Path().string() + "'\n"
            "printf 'keyring-test-password' | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 90\n"
            "HARKWELL_KEYRING_SESSION=1 exec '" + self + "' --gtest_filter=SecretServiceKeyring.*\n");
  const std::string output = RunCommand(
      "timeout 120 dbus-run-session -- sh '" + (home / "session.sh").string() + "' 2>&1", exitCode);
  EXPECT_EQ(exitCode, 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;  // ran, not skipped
}

}  // namespace
}  // namespace harkwell
