// The grabs of a run against a recording grabber: what is grabbed when, what
// a pressed combination posts, how refused grabs show in the list, and the
// Assign dialog's checks.
#include <gtest/gtest.h>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>


#include "hotkeys/fake_grabber.h"
#include "hotkeys/global_hotkeys.h"
#include "hotkeys/hotkey_rules.h"
#include "hotkeys/virtual_keys.h"
#include "i18n/catalogue.h"

namespace harkwell {
namespace {

using testing::FakeGrabber;

constexpr unsigned kCtrlAlt = hotkey_modifier::kCtrl | hotkey_modifier::kAlt;

class GlobalHotkeysTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildCatalogue(); }

  void Load(const std::string& section) {
    hotkeys_.Load(IniFile::Parse("[Hotkeys]\n" + section));
  }

  FakeGrabber grabber_;
  std::vector<int> posted_;
  GlobalHotkeys hotkeys_{grabber_, [this](int command) { posted_.push_back(command); }};
};

TEST_F(GlobalHotkeysTest, PressedHotkeysAndMediaKeysPostTheirCommands) {
  Load("Count=2\nHotkey0=3,83,36\nHotkey1=4,0x21,0\n");  // the second has no number: skipped
  hotkeys_.RegisterAll();
  grabber_.Press(XK_s, kCtrlAlt);
  grabber_.Press(XF86XK_AudioPlay, 0);
  grabber_.Press(XF86XK_AudioStop, 0);
  grabber_.Press(XF86XK_AudioPrev, 0);
  grabber_.Press(XF86XK_AudioNext, 0);
  grabber_.Press(XK_s, hotkey_modifier::kCtrl);  // not grabbed
  EXPECT_EQ(posted_, (std::vector<int>{215, 201, 202, 203, 204}));
  EXPECT_EQ(hotkeys_.Lines(), (std::vector<std::string>{"Ctrl+Alt+S - Toggle Shuffle"}));
}

TEST_F(GlobalHotkeysTest, TheSwitchDecidesForTheListAndOnceChangedForTheMediaKeysToo) {
  // Off at start: the media keys still work, the list is not grabbed.
  Load("Enabled=0\nCount=1\nHotkey0=3,83,36\n");
  hotkeys_.RegisterAll();
  EXPECT_TRUE(grabber_.Holds(XF86XK_AudioPlay, 0));
  EXPECT_FALSE(grabber_.Holds(XK_s, kCtrlAlt));
  // Edited while off: stored, not grabbed.
  EXPECT_EQ(hotkeys_.Replace(0, kCtrlAlt, 'P', 0), HotkeyState::kNotRegistered);
  EXPECT_FALSE(grabber_.Holds(XK_p, kCtrlAlt));
  hotkeys_.SetEnabled(true);
  EXPECT_TRUE(grabber_.Holds(XK_p, kCtrlAlt));
  // Turned off in the dialog: everything goes, the media keys too.
  hotkeys_.SetEnabled(false);
  EXPECT_TRUE(grabber_.grabs.empty());
  IniFile saved;
  hotkeys_.Save(saved);
  EXPECT_EQ(saved.Serialize(), "[Hotkeys]\nEnabled=0\nCount=1\nHotkey0=3,80,0\n");
}

TEST_F(GlobalHotkeysTest, RefusedAndImpossibleCombinationsAreMarkedAndKept) {
  grabber_.heldElsewhere.insert({XK_k, kCtrlAlt});
  Load("Count=3\nHotkey0=3,75,0\nHotkey1=3,118,34\nHotkey2=2,255,1\n");
  hotkeys_.RegisterAll();
  EXPECT_EQ(hotkeys_.Lines(), (std::vector<std::string>{"Ctrl+Alt+K - Play/Pause (in use)",
                                                        "Ctrl+Alt+F7 - YouTube Search (cannot work)",
                                                        "Ctrl+0xFF - Play (cannot work)"}));
  EXPECT_FALSE(grabber_.Holds(XK_F7, kCtrlAlt));  // never even tried
  // A second line with a combination the first holds is in use as well.
  EXPECT_EQ(hotkeys_.Add(kCtrlAlt, 'S', 1), HotkeyState::kRegistered);
  EXPECT_EQ(hotkeys_.Add(kCtrlAlt, 'S', 2), HotkeyState::kInUse);
  // Removing the first frees the combination; the other is released too.
  hotkeys_.Remove(3);
  EXPECT_FALSE(grabber_.Holds(XK_s, kCtrlAlt));
  EXPECT_EQ(hotkeys_.Entries().size(), 4u);
}

TEST_F(GlobalHotkeysTest, SuspendingReleasesEveryGrabUntilResumed) {
  Load("Count=1\nHotkey0=3,83,36\n");
  hotkeys_.RegisterAll();
  const auto before = grabber_.grabs.size();
  hotkeys_.Suspend();
  EXPECT_TRUE(grabber_.grabs.empty());
  grabber_.Press(XK_s, kCtrlAlt);
  EXPECT_TRUE(posted_.empty());
  hotkeys_.Resume();
  EXPECT_EQ(grabber_.grabs.size(), before);
  grabber_.Press(XK_s, kCtrlAlt);
  EXPECT_EQ(posted_, std::vector<int>{215});
}

TEST(HotkeyRulesTest, TheAssignDialogsChecks) {
  BuildCatalogue();
  struct Case {
    unsigned modifiers;
    unsigned code;
    AssignmentCheck check;
  };
  const Case cases[] = {
      {kCtrlAlt, 0, AssignmentCheck::kNoKey},
      {0, 'K', AssignmentCheck::kNoModifier},
      {hotkey_modifier::kShift, 'K', AssignmentCheck::kAccepted},
      {hotkey_modifier::kSuper, 'K', AssignmentCheck::kAccepted},
      {kCtrlAlt, 0x70, AssignmentCheck::kConsoleSwitch},  // F1
      {kCtrlAlt | hotkey_modifier::kShift, 0x7B, AssignmentCheck::kConsoleSwitch},  // F12
      {kCtrlAlt, 0x7C, AssignmentCheck::kAccepted},  // F13
      {hotkey_modifier::kCtrl, 0x76, AssignmentCheck::kAccepted},  // Ctrl+F7
      {hotkey_modifier::kCtrl, 0x2D, AssignmentCheck::kScreenReaderKey},  // Insert
      {hotkey_modifier::kAlt, 0x14, AssignmentCheck::kScreenReaderKey},   // Caps Lock
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckAssignment(c.modifiers, c.code), c.check) << HotkeyText(c.modifiers, c.code);
    EXPECT_EQ(AssignmentMessage(c.check).empty(), c.check == AssignmentCheck::kAccepted);
  }
  EXPECT_EQ(AssignmentMessage(AssignmentCheck::kNoModifier),
            "Global hotkeys require at least one modifier key (Ctrl, Alt, or Shift).");
}

}  // namespace
}  // namespace harkwell
