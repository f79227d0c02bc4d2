// The program's settings file, loaded once and saved at every save point.
#include "settings/settings_store.h"

#include <system_error>

#include "i18n/localize.h"
#include "i18n/ui_language.h"

namespace harkwell {

SettingsStore::SettingsStore(std::filesystem::path file, std::unique_ptr<SecretStore> secrets,
                             SettingsLoadContext context)
    : file_(std::move(file)), secrets_(std::move(secrets)), context_(std::move(context)) {}

// IniFile::Load replaces the whole document. The language is set after LoadSettings, so the
// DefaultLanguage correction has already filled an empty value. secrets_ must be non-null here and
// in Save.
void SettingsStore::Load() {
  document_ = IniFile::Load(file_);
  harkwell::LoadSettings(document_, values_, *secrets_, context_);
  SetUiLanguage(values_.language);
}

void SettingsStore::LoadEffectSettings() { harkwell::LoadEffectSettings(document_, values_); }

void SettingsStore::Save() {
  StoreSettings(document_, values_, *secrets_);
  // The document is updated even when the file is kept; only the writing is skipped.
  if (document_.KeepsFile()) return;
  std::error_code error;
  // With the error_code overload, a failed check counts as the file being absent, so the file is
  // written.
  if (!document_.HasChanges() && std::filesystem::exists(file_, error)) return;
  writer_.Write(file_, document_.Serialize());
  // The document is marked saved once the text is handed to the writer, not once it is on disk.
  document_.MarkSaved();
}

void SettingsStore::SavePlaybackState(const PlayQueue& queue, double positionSeconds) {
  // A write still under way must not land after this one.
  writer_.Flush();
  harkwell::SavePlaybackState(document_, values_, queue, positionSeconds);
}

void SettingsStore::Flush() { writer_.Flush(); }

std::string SettingsStore::UnsavedReason() const {
  if (!document_.KeepsFile()) return {};
  return Localize("Could not read the settings file:") + "\n" + file_.string() + "\n\n" +
         Localize("Harkwell uses the default settings and will not save any change over that file.");
}

RestoredPlayback SettingsStore::LoadPlaybackState() const {
  // When there is no saved state, a default RestoredPlayback is returned.
  return harkwell::LoadPlaybackState(document_, values_).value_or(RestoredPlayback{});
}

}  // namespace harkwell
