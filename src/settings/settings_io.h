// Loading the settings record from the settings file and writing it back,
// by walking the settings table.
#pragma once

#include <filesystem>
#include <string>

#include "settings/environment.h"
#include "settings/ini_file.h"
#include "settings/secret_store.h"
#include "settings/settings.h"

namespace harkwell {

// What the main settings load needs from outside the file.
struct SettingsLoadContext {
  std::filesystem::path executableDirectory;  // for the yt-dlp search
  EnvironmentLookup environment = ProcessEnvironment();
  std::string defaultUiLanguage = "en";  // used when Language is empty
};

// Reads the main settings table into `settings` with every load-time
// correction, detects yt-dlp and turns a protected ApiKey back into the key.
void LoadSettings(const IniFile& ini, Settings& settings, SecretStore& secrets, const SettingsLoadContext& context);
// Reads the effect settings table and the recent files.
void LoadEffectSettings(const IniFile& ini, Settings& settings);
// Writes every key of both tables and the recent files into the document.
// The ApiKey is written protected only; a stored value that could not be read
// is kept unless the user set a new key.
void StoreSettings(IniFile& ini, Settings& settings, SecretStore& secrets);
// StoreSettings, then saves the file. False when the file could not be
// written (nothing else happens then).
bool SaveSettings(IniFile& ini, Settings& settings, SecretStore& secrets);

}  // namespace harkwell
