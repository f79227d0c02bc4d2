// The virtual-key table: every key a hotkey can name maps to one keysym and
// back, the other forms of a key find it too, and the texts read as people
// name the keys.
#include <gtest/gtest.h>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <set>

#include "hotkeys/virtual_keys.h"

namespace harkwell {
namespace {

TEST(VirtualKeysTest, EveryKeyMapsToItsKeysymAndBack) {
  std::set<unsigned> codes;
  std::set<unsigned> keysyms;
  for (const VirtualKey& key : VirtualKeyTable()) {
    EXPECT_TRUE(codes.insert(key.code).second) << "code twice: " << key.code;
    EXPECT_TRUE(keysyms.insert(key.keysym).second) << "keysym twice: " << key.keysym;
    EXPECT_FALSE(key.name.empty()) << key.code;
    EXPECT_EQ(KeysymForVirtualKey(key.code), key.keysym) << key.name;
    EXPECT_EQ(VirtualKeyForKeysym(key.keysym), key.code) << key.name;
  }
}

TEST(VirtualKeysTest, OtherFormsOfAKeyFindIt) {
  struct Case {
    unsigned keysym;
    unsigned code;
  };
  const Case cases[] = {
      {XK_A, 'A'},           {XK_z, 'Z'},          {XK_ISO_Left_Tab, 0x09}, {XK_KP_End, 0x61},
      {XK_KP_Begin, 0x65},   {XK_KP_Prior, 0x69},  {XK_KP_Delete, 0x6E},    {XK_KP_Enter, 0x0D},
      {XK_Page_Up, 0x21},    {XF86XK_AudioPlay, 0xB3}, {XF86XK_AudioPause, 0xB3},
  };
  for (const Case& c : cases) EXPECT_EQ(VirtualKeyForKeysym(c.keysym), c.code) << std::hex << c.keysym;
  // Keys a hotkey cannot name.
  for (const unsigned keysym : {unsigned{XK_Shift_L}, unsigned{XK_exclam}, unsigned{XK_eacute}, 0u}) {
    EXPECT_EQ(VirtualKeyForKeysym(keysym), std::nullopt) << std::hex << keysym;
  }
  EXPECT_EQ(KeysymForVirtualKey(0xFF), std::nullopt);
}

TEST(VirtualKeysTest, HotkeyTexts) {
  struct Case {
    unsigned modifiers;
    unsigned code;
    const char* text;
  };
  const Case cases[] = {
      {3, 118, "Ctrl+Alt+F7"},
      {hotkey_modifier::kAll, 'K', "Ctrl+Alt+Shift+Super+K"},
      {4, 0x21, "Shift+Page Up"},
      {2, 0x22, "Ctrl+Page Down"},
      {1, 0x2D, "Alt+Insert"},
      {2, 0x67, "Ctrl+Num 7"},
      {2, 0xBC, "Ctrl+,"},
      {6, 0xB3, "Ctrl+Shift+Media Play/Pause"},
      {2, 0xFF, "Ctrl+0xFF"},
      {0, 0x07, "0x07"},
      {2, 0x1234, "Ctrl+0x1234"},
  };
  for (const Case& c : cases) EXPECT_EQ(HotkeyText(c.modifiers, c.code), c.text);
}

}  // namespace
}  // namespace harkwell
