// Where the settings file and the database live: beside the executable for a
// portable copy, in the user's configuration folder for an installed one.
#include "settings/data_folder.h"

#include <system_error>

#include "settings/ini_file.h"

namespace harkwell {
namespace {

// The XDG base folder named by `variable`, or `fallbackUnderHome` below $HOME.
// The XDG rules ignore relative values.
std::filesystem::path XdgFolder(const EnvironmentLookup& environment, const char* variable,
                                const char* fallbackUnderHome) {
  if (const auto value = LookUp(environment, variable); value && !value->empty() && value->front() == '/') return *value;
  const auto home = LookUp(environment, "HOME");
  if (!home || home->empty() || home->front() != '/') return {};
  return std::filesystem::path(*home) / fallbackUnderHome;
}

}  // namespace

bool IsInstalledCopy(const std::filesystem::path& executableDirectory) {
  // A package puts the program below /usr, where the user cannot write.
  const std::string folder = executableDirectory.lexically_normal().string();
  if (folder == "/usr" || folder.rfind("/usr/", 0) == 0) return true;
  std::error_code error;
  return std::filesystem::exists(executableDirectory / "installed.txt", error);
}

std::filesystem::path ResolveDataFolder(const std::filesystem::path& executableDirectory,
                                        const EnvironmentLookup& environment) {
  if (!IsInstalledCopy(executableDirectory)) return executableDirectory;
  const std::filesystem::path base = XdgFolder(environment, "XDG_CONFIG_HOME", ".config");
  if (base.empty()) return executableDirectory;
  const std::filesystem::path folder = base / "Harkwell";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!std::filesystem::is_directory(folder, error)) return executableDirectory;
  return folder;
}

std::filesystem::path SettingsFilePath(const std::filesystem::path& dataFolder) { return dataFolder / "Harkwell.ini"; }

bool ReadAllowMultipleInstances(const std::filesystem::path& executableDirectory,
                                const EnvironmentLookup& environment) {
  const IniFile ini = IniFile::Load(SettingsFilePath(ResolveDataFolder(executableDirectory, environment)));
  return ini.GetInt("Playback", "AllowMultipleInstances", 0) != 0;
}

}  // namespace harkwell
