// The program's settings file: the loaded document, the settings record read
// from it and the secret store for the protected key, kept together so every
// save point writes the same document. The UI thread updates the document;
// its own thread writes the file, so a save never waits on the disk.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "playlist/play_queue.h"
#include "settings/background_writer.h"
#include "settings/ini_file.h"
#include "settings/playback_state.h"
#include "settings/secret_store.h"
#include "settings/settings.h"
#include "settings/settings_io.h"

namespace harkwell {

class SettingsStore {
 public:
  SettingsStore(std::filesystem::path file, std::unique_ptr<SecretStore> secrets, SettingsLoadContext context);

  // Reads the main settings and sets the UI language from them.
  void Load();
  void LoadEffectSettings();
  // Writes both tables into the document and hands the file's text to the
  // writing thread; write failures are ignored, as at every save point.
  void Save();
  // At the program's end: written before it returns.
  void SavePlaybackState(const PlayQueue& queue, double positionSeconds);
  // Waits until every save so far is on disk.
  void Flush();
  // Why nothing will be saved in this run, in the UI language (the file
  // exists but could not be read or understood, and is left as it is);
  // empty when settings are saved normally.
  std::string UnsavedReason() const;
  // The saved queue; empty when there is nothing to restore.
  RestoredPlayback LoadPlaybackState() const;

  Settings& Values() { return values_; }
  // The folder of the settings file, where the database lives too.
  std::filesystem::path DataFolder() const { return file_.parent_path(); }
  IniFile& Document() { return document_; }

 private:
  std::filesystem::path file_;
  std::unique_ptr<SecretStore> secrets_;
  SettingsLoadContext context_;
  IniFile document_;
  Settings values_;
  // Declared last: destroyed first, it writes the last save before the rest goes.
  BackgroundFileWriter writer_;
};

}  // namespace harkwell
