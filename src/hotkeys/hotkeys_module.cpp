// The global hotkeys' steps and page actions.
#include "hotkeys/hotkeys_module.h"

#include "base/ui_port.h"
#include "hotkeys/virtual_keys.h"
#include "i18n/localize.h"
#include "settings/settings_store.h"
#include "speech/speak.h"

namespace harkwell {

HotkeysModule::HotkeysModule(ProgramServices& services, std::unique_ptr<KeyGrabber> grabber)
    : services_(services), grabber_(std::move(grabber)) {
  // grabber_ is initialized before this body runs, so *grabber_ is valid here. hotkeys_ is
  // declared after grabber_, so it is destroyed first. The callback holds the port by reference,
  // so ProgramServices must outlive this module.
  hotkeys_ = std::make_unique<GlobalHotkeys>(*grabber_, [&port = services.port](int command) {
    port.PostCommand(command, 0);
  });
}

HotkeysModule::~HotkeysModule() = default;

std::vector<StartStep> HotkeysModule::StartSteps() {
  // Loading and grabbing happen together at the kHotkeys stage. The step always returns true, so a
  // failed grab never stops the start.
  return {{StartStage::kHotkeys, [this] {
             hotkeys_->Load(services_.settings.Document());
             hotkeys_->RegisterAll();
             return true;
           }}};
}

std::vector<StopStep> HotkeysModule::StopSteps() {
  return {{StopStage::kHotkeys, [this] { hotkeys_->UnregisterAll(); }}};
}

void HotkeysModule::Save() {
  IniFile& document = services_.settings.Document();
  // The hotkeys are written into the shared settings document, and then the whole document is
  // saved to disk. This is why each Options page action persists at once.
  hotkeys_->Save(document);
  document.Save();
}

// The user who just assigned a combination another program holds would
// otherwise never learn why it does nothing.
void HotkeysModule::SayIfInUse(std::size_t index, HotkeyState state) {
  if (state != HotkeyState::kInUse) return;
  // index must be valid. Add passes size()-1, taking the new hotkey to be the last entry.
  const HotkeyRecord& record = hotkeys_->Entries()[index].record;
  Speak(Localize("Hotkey in use by another program:") + " " + HotkeyText(record.modifiers, record.virtualKey), true);
}

void HotkeysModule::Add(unsigned modifiers, unsigned virtualKey, int action) {
  const HotkeyState state = hotkeys_->Add(modifiers, virtualKey, action);
  Save();
  // The state is taken before Save, but it is spoken only after the file is written.
  SayIfInUse(hotkeys_->Entries().size() - 1, state);
}

void HotkeysModule::Replace(std::size_t index, unsigned modifiers, unsigned virtualKey, int action) {
  // Out-of-range indexes are ignored rather than passed on to GlobalHotkeys.
  if (index >= hotkeys_->Entries().size()) return;
  const HotkeyState state = hotkeys_->Replace(index, modifiers, virtualKey, action);
  Save();
  SayIfInUse(index, state);
}

void HotkeysModule::Remove(std::size_t index) {
  if (index >= hotkeys_->Entries().size()) return;
  hotkeys_->Remove(index);
  Save();
}

void HotkeysModule::SetEnabled(bool enabled) {
  // When nothing changes, the grabs are left alone and the file is not rewritten.
  if (enabled == hotkeys_->Enabled()) return;
  hotkeys_->SetEnabled(enabled);
  Save();
}

std::optional<std::string> HotkeysModule::DesktopNote() const {
  switch (hotkeys_->Desktop()) {
    case HotkeyDesktop::kWayland:
    case HotkeyDesktop::kXWayland:
      // Both Wayland cases share one note; X11 and a session with no display get none.
      return Localize("On a Wayland session, global hotkeys work only while a window of an X program has the "
                      "focus. The media keys reach Harkwell through the desktop's media controls; other keys can "
                      "be set in the desktop's own keyboard shortcut settings, for example with playerctl.");
    case HotkeyDesktop::kX11:
    case HotkeyDesktop::kNone: break;
  }
  return std::nullopt;
}

void HotkeysModule::SayDesktopNoteOnce() {
  if (noteSaid_) return;
  if (const std::optional<std::string> note = DesktopNote()) {
    // The flag is set only when a note exists. On X11 later calls keep asking DesktopNote but
    // never speak.
    noteSaid_ = true;
    Speak(*note, false);
  }
}

}  // namespace harkwell
