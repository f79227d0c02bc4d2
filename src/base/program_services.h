// What every module is given when it is created: the way to the desktop, the
// settings file, the play queue, the player and the other modules.
#pragma once

#include <filesystem>

namespace harkwell {

class UiPort;
class SettingsStore;
struct PlayQueue;
class PlayerControl;
class ModuleSet;

struct ProgramServices {
  UiPort& port;
  SettingsStore& settings;  // the record (Values()), Save(), the document
  PlayQueue& queue;         // UI thread only
  PlayerControl& player;
  ModuleSet& modules;
  std::filesystem::path executableDirectory;
};

}  // namespace harkwell
