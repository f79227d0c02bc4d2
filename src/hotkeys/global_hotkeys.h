// The global hotkeys of a run: the list loaded from the settings file, its
// grabs, the four media keys, and the Options page's actions (add, edit,
// remove, switch on and off), each of which takes effect at once. A pressed
// hotkey becomes its action's command.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "hotkeys/hotkey_list.h"
#include "hotkeys/key_grabber.h"
#include "settings/ini_file.h"

namespace harkwell {

enum class HotkeyState {
  kNotRegistered,  // the switch is off, or grabs are suspended
  kRegistered,
  kInUse,       // another program (or an earlier line) holds the combination
  kCannotWork,  // Ctrl+Alt+F1..F12, or a key this keyboard does not have
};

struct HotkeyEntry {
  HotkeyRecord record;
  HotkeyState state = HotkeyState::kNotRegistered;
};

// The media keys, grabbed without modifiers whatever the switch says.
inline constexpr int kFirstMediaKeyId = 0x7F00;

class GlobalHotkeys {
 public:
  GlobalHotkeys(KeyGrabber& grabber, std::function<void(int command)> postCommand);

  void Load(const IniFile& ini);
  void Save(IniFile& ini) const;

  // The media keys, then every line when the switch is on. Failures are
  // kept in the lines' states, never reported here.
  void RegisterAll();
  // Every grab released, the media keys too.
  void UnregisterAll();
  // While the Assign dialog records a combination, none of the program's
  // grabs may take the keys away from it.
  void Suspend();
  void Resume();

  bool Enabled() const { return enabled_; }
  HotkeyDesktop Desktop() const { return grabber_.Desktop(); }
  const std::vector<HotkeyEntry>& Entries() const { return entries_; }
  // The list line: "Ctrl+Alt+F7 - YouTube Search", with " (in use)" or
  // " (cannot work)" when its grab failed.
  std::string Line(std::size_t index) const;
  std::vector<std::string> Lines() const;

  // The Options page's actions; each returns the line's new state.
  HotkeyState Add(unsigned modifiers, unsigned virtualKey, int action);
  HotkeyState Replace(std::size_t index, unsigned modifiers, unsigned virtualKey, int action);
  void Remove(std::size_t index);
  void SetEnabled(bool enabled);

 private:
  HotkeyState RegisterEntry(HotkeyEntry& entry);
  void ReleaseEntry(HotkeyEntry& entry);
  void GrabMediaKeys();
  void OnPressed(int id);
  bool HeldByEarlierLine(const HotkeyEntry& entry) const;

  KeyGrabber& grabber_;
  std::function<void(int command)> postCommand_;
  std::vector<HotkeyEntry> entries_;
  bool enabled_ = true;
  bool registered_ = false;  // between RegisterAll and UnregisterAll
  bool suspended_ = false;
  int nextId_ = 1;
};

}  // namespace harkwell
