// Registering, releasing and editing the global hotkeys.
#include "hotkeys/global_hotkeys.h"

#include "base/command_ids.h"
#include "hotkeys/hotkey_rules.h"
#include "hotkeys/virtual_keys.h"
#include "i18n/localize.h"

namespace harkwell {
namespace {

// Pairs a media virtual key with the command its press posts.
struct MediaKey {
  unsigned virtualKey;
  int command;
};
// Play/Pause, Stop, Previous and Next, in identifier order.
constexpr MediaKey kMediaKeys[] = {
    {0xB3, command::kPlayPause},
    {0xB2, command::kStop},
    {0xB1, command::kPrevious},
    {0xB0, command::kNext},
};

// A combination no grab can deliver: a key outside the table, or a
// console-switch key.
bool CanNeverWork(const HotkeyRecord& record) {
  // An empty keysym lookup means the key has no entry in the table.
  return !KeysymForVirtualKey(record.virtualKey) || IsConsoleSwitchKey(record.modifiers, record.virtualKey);
}

}  // namespace

GlobalHotkeys::GlobalHotkeys(KeyGrabber& grabber, std::function<void(int command)> postCommand)
    : grabber_(grabber), postCommand_(std::move(postCommand)) {
  // Every grab, media or line, reports its press here by the id it was grabbed with.
  grabber_.SetPressHandler([this](int id) { OnPressed(id); });
}

void GlobalHotkeys::Load(const IniFile& ini) {
  StoredHotkeys stored = LoadHotkeys(ini);
  enabled_ = stored.enabled;
  entries_.clear();
  for (HotkeyRecord& record : stored.records) {
    record.id = nextId_++;
    // Each loaded line gets a fresh id from nextId_, and ids are never handed out twice in a run.
    // Load only fills the list; nothing is grabbed until RegisterAll.
    entries_.push_back({record, CanNeverWork(record) ? HotkeyState::kCannotWork : HotkeyState::kNotRegistered});
  }
}

void GlobalHotkeys::Save(IniFile& ini) const {
  std::vector<HotkeyRecord> records;
  for (const HotkeyEntry& entry : entries_) records.push_back(entry.record);
  SaveHotkeys(ini, enabled_, records);
}

void GlobalHotkeys::GrabMediaKeys() {
  // A desktop that handles the media keys itself holds them already and
  // hands them to the player through MPRIS; the grab then fails silently.
  for (std::size_t i = 0; i < std::size(kMediaKeys); ++i) {
    if (const auto keysym = KeysymForVirtualKey(kMediaKeys[i].virtualKey)) {
      // Media key ids run from kFirstMediaKeyId, one per table row, with no modifiers.
      grabber_.Grab(kFirstMediaKeyId + static_cast<int>(i), *keysym, 0);
    }
  }
}

void GlobalHotkeys::RegisterAll() {
  // Set even while suspended, so Resume knows it must grab everything later.
  registered_ = true;
  if (suspended_) return;
  GrabMediaKeys();
  for (HotkeyEntry& entry : entries_) {
    if (enabled_) {
      RegisterEntry(entry);
    } else if (entry.state != HotkeyState::kCannotWork) {
      entry.state = HotkeyState::kNotRegistered;
    }
  }
}

void GlobalHotkeys::UnregisterAll() {
  registered_ = false;
  for (std::size_t i = 0; i < std::size(kMediaKeys); ++i) grabber_.Release(kFirstMediaKeyId + static_cast<int>(i));
  for (HotkeyEntry& entry : entries_) ReleaseEntry(entry);
}

void GlobalHotkeys::Suspend() {
  if (suspended_) return;
  const bool wasRegistered = registered_;
  UnregisterAll();
  // UnregisterAll clears registered_, so the earlier value is put back for Resume to act on.
  registered_ = wasRegistered;
  suspended_ = true;
}

void GlobalHotkeys::Resume() {
  if (!suspended_) return;
  suspended_ = false;
  if (registered_) RegisterAll();
}

bool GlobalHotkeys::HeldByEarlierLine(const HotkeyEntry& entry) const {
  for (const HotkeyEntry& other : entries_) {
    if (&other == &entry) return false;
    if (other.state == HotkeyState::kRegistered && other.record.modifiers == entry.record.modifiers &&
        other.record.virtualKey == entry.record.virtualKey) {
      return true;
    }
  }
  return false;
}

HotkeyState GlobalHotkeys::RegisterEntry(HotkeyEntry& entry) {
  // Releasing first keeps an entry that is registered again from leaving its own earlier grab
  // behind.
  ReleaseEntry(entry);
  const HotkeyRecord& record = entry.record;
  // Checked before the switch and the suspension, so a line that can never work says so even while
  // the hotkeys are off.
  if (CanNeverWork(record)) return entry.state = HotkeyState::kCannotWork;
  const unsigned keysym = *KeysymForVirtualKey(record.virtualKey);
  if (!registered_ || suspended_ || !enabled_) return entry.state = HotkeyState::kNotRegistered;
  // X lets one program grab the same combination twice; like the desktop
  // this design comes from, a second line with it is in use.
  if (HeldByEarlierLine(entry)) return entry.state = HotkeyState::kInUse;
  // Only the modifier bits in kAll reach the grab.
  switch (grabber_.Grab(record.id, keysym, record.modifiers & hotkey_modifier::kAll)) {
    case GrabResult::kGrabbed: return entry.state = HotkeyState::kRegistered;
    case GrabResult::kInUse: return entry.state = HotkeyState::kInUse;
    case GrabResult::kNoSuchKey: return entry.state = HotkeyState::kCannotWork;
    // An unavailable grabber leaves the line not registered, as the line after the switch shows.
    case GrabResult::kUnavailable: break;
  }
  return entry.state = HotkeyState::kNotRegistered;
}

void GlobalHotkeys::ReleaseEntry(HotkeyEntry& entry) {
  if (entry.state == HotkeyState::kRegistered) grabber_.Release(entry.record.id);
  // kCannotWork survives a release, since it describes the combination itself.
  if (entry.state != HotkeyState::kCannotWork) entry.state = HotkeyState::kNotRegistered;
}

std::string GlobalHotkeys::Line(std::size_t index) const {
  if (index >= entries_.size()) return {};
  const HotkeyEntry& entry = entries_[index];
  std::string line = HotkeyLine(entry.record);
  if (entry.state == HotkeyState::kInUse) line += " (" + Localize("in use") + ")";
  if (entry.state == HotkeyState::kCannotWork) line += " (" + Localize("cannot work") + ")";
  return line;
}

std::vector<std::string> GlobalHotkeys::Lines() const {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < entries_.size(); ++i) lines.push_back(Line(i));
  return lines;
}

HotkeyState GlobalHotkeys::Add(unsigned modifiers, unsigned virtualKey, int action) {
  // The new line is grabbed at once when the hotkeys are registered, enabled and not suspended.
  entries_.push_back({{nextId_++, modifiers, virtualKey, action}, HotkeyState::kNotRegistered});
  return RegisterEntry(entries_.back());
}

HotkeyState GlobalHotkeys::Replace(std::size_t index, unsigned modifiers, unsigned virtualKey, int action) {
  // An index past the end changes nothing.
  if (index >= entries_.size()) return HotkeyState::kNotRegistered;
  HotkeyEntry& entry = entries_[index];
  // The entry keeps its id, so a press of the new combination still finds it.
  ReleaseEntry(entry);
  entry.record.modifiers = modifiers;
  entry.record.virtualKey = virtualKey;
  entry.record.action = action;
  return RegisterEntry(entry);
}

void GlobalHotkeys::Remove(std::size_t index) {
  if (index >= entries_.size()) return;
  ReleaseEntry(entries_[index]);
  // Later lines move up one index and keep their states; nothing registers them again here.
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

void GlobalHotkeys::SetEnabled(bool enabled) {
  // Nothing happens when the value is unchanged. Turning the switch off goes through
  // UnregisterAll, which releases the media keys as well and clears registered_.
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (enabled) {
    RegisterAll();
  } else {
    UnregisterAll();
  }
}

void GlobalHotkeys::OnPressed(int id) {
  if (!postCommand_) return;
  // Media key ids map back to their table row. For example, kFirstMediaKeyId + 1 is row 1.
  if (id >= kFirstMediaKeyId && id < kFirstMediaKeyId + static_cast<int>(std::size(kMediaKeys))) {
    postCommand_(kMediaKeys[static_cast<std::size_t>(id - kFirstMediaKeyId)].command);
    return;
  }
  for (const HotkeyEntry& entry : entries_) {
    // Only a registered line posts its command, so a press for an id whose line was removed or
    // released is ignored.
    if (entry.record.id == id && entry.state == HotkeyState::kRegistered) {
      postCommand_(HotkeyActionCommand(entry.record.action));
      return;
    }
  }
}

}  // namespace harkwell
