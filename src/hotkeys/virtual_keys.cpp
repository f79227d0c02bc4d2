// The virtual-key table and the hotkey texts.
#include "hotkeys/virtual_keys.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace harkwell {
namespace {

// Each entry pairs a code with the X keysym grabbed for it and the name HotkeyText shows.
// BuildTable sorts by code, so the order of entries here does not matter.
constexpr VirtualKey kNamedKeys[] = {
    {0x08, XK_BackSpace, "Backspace"},
    {0x09, XK_Tab, "Tab"},
    {0x0C, XK_Clear, "Clear"},
    {0x0D, XK_Return, "Enter"},
    {0x13, XK_Pause, "Pause"},
    {0x14, XK_Caps_Lock, "Caps Lock"},
    {0x1B, XK_Escape, "Esc"},
    {0x20, XK_space, "Space"},
    {0x21, XK_Prior, "Page Up"},
    {0x22, XK_Next, "Page Down"},
    {0x23, XK_End, "End"},
    {0x24, XK_Home, "Home"},
    {0x25, XK_Left, "Left"},
    {0x26, XK_Up, "Up"},
    {0x27, XK_Right, "Right"},
    {0x28, XK_Down, "Down"},
    {0x2C, XK_Print, "Print Screen"},
    {0x2D, XK_Insert, "Insert"},
    {0x2E, XK_Delete, "Delete"},
    {0x2F, XK_Help, "Help"},
    {0x5D, XK_Menu, "Menu"},
    {0x5F, XF86XK_Sleep, "Sleep"},
    {0x6A, XK_KP_Multiply, "Num *"},
    {0x6B, XK_KP_Add, "Num +"},
    {0x6C, XK_KP_Separator, "Num Separator"},
    {0x6D, XK_KP_Subtract, "Num -"},
    {0x6E, XK_KP_Decimal, "Num ."},
    {0x6F, XK_KP_Divide, "Num /"},
    {0x90, XK_Num_Lock, "Num Lock"},
    {0x91, XK_Scroll_Lock, "Scroll Lock"},
    {0xA6, XF86XK_Back, "Browser Back"},
    {0xA7, XF86XK_Forward, "Browser Forward"},
    {0xA8, XF86XK_Reload, "Browser Refresh"},
    {0xA9, XF86XK_Stop, "Browser Stop"},
    {0xAA, XF86XK_Search, "Browser Search"},
    {0xAB, XF86XK_Favorites, "Browser Favorites"},
    {0xAC, XF86XK_HomePage, "Browser Home"},
    {0xAD, XF86XK_AudioMute, "Volume Mute"},
    {0xAE, XF86XK_AudioLowerVolume, "Volume Down"},
    {0xAF, XF86XK_AudioRaiseVolume, "Volume Up"},
    {0xB0, XF86XK_AudioNext, "Media Next"},
    {0xB1, XF86XK_AudioPrev, "Media Previous"},
    {0xB2, XF86XK_AudioStop, "Media Stop"},
    {0xB3, XF86XK_AudioPlay, "Media Play/Pause"},
    {0xB4, XF86XK_Mail, "Mail"},
    {0xB5, XF86XK_AudioMedia, "Media Select"},
    {0xB6, XF86XK_MyComputer, "My Computer"},
    {0xB7, XF86XK_Calculator, "Calculator"},
    {0xBA, XK_semicolon, ";"},
    {0xBB, XK_equal, "="},
    {0xBC, XK_comma, ","},
    {0xBD, XK_minus, "-"},
    {0xBE, XK_period, "."},
    {0xBF, XK_slash, "/"},
    {0xC0, XK_grave, "`"},
    {0xDB, XK_bracketleft, "["},
    {0xDC, XK_backslash, "\\"},
    {0xDD, XK_bracketright, "]"},
    {0xDE, XK_apostrophe, "'"},
    {0xE2, XK_less, "<"},
};

constexpr std::string_view kDigitNames[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
constexpr std::string_view kLetterNames[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                             "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
constexpr std::string_view kNumpadNames[] = {"Num 0", "Num 1", "Num 2", "Num 3", "Num 4",
                                             "Num 5", "Num 6", "Num 7", "Num 8", "Num 9"};
constexpr std::string_view kFunctionNames[] = {"F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",
                                               "F9",  "F10", "F11", "F12", "F13", "F14", "F15", "F16",
                                               "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};

// The named keys, then the runs of digits, letters, keypad digits and
// function keys, sorted by code.
std::vector<VirtualKey> BuildTable() {
  std::vector<VirtualKey> table(std::begin(kNamedKeys), std::end(kNamedKeys));
  // Digits and letters use their ASCII characters as codes: 0x30..0x39 and 0x41..0x5A. Letters map
  // to the lowercase keysyms XK_a..XK_z, which is why VirtualKeyForKeysym folds uppercase letters
  // first.
  for (unsigned i = 0; i < 10; ++i) table.push_back({'0' + i, XK_0 + i, kDigitNames[i]});
  for (unsigned i = 0; i < 26; ++i) table.push_back({'A' + i, XK_a + i, kLetterNames[i]});
  // Keypad digits get codes 0x60..0x69, and F1..F24 get 0x70..0x87. The F1 and F12 codes match kF1
  // and kF12 in hotkey_rules.
  for (unsigned i = 0; i < 10; ++i) table.push_back({0x60 + i, XK_KP_0 + i, kNumpadNames[i]});
  for (unsigned i = 0; i < 24; ++i) table.push_back({0x70 + i, XK_F1 + i, kFunctionNames[i]});
  // FindVirtualKey's binary search needs this sort. No two entries share a code, because the named
  // keys avoid the four runs, so an exact match finds a single key.
  std::sort(table.begin(), table.end(), [](const VirtualKey& a, const VirtualKey& b) { return a.code < b.code; });
  return table;
}

const std::vector<VirtualKey>& Table() {
  // The table is built once, on first use; C++ makes this function-local static initialization
  // thread-safe.
  static const std::vector<VirtualKey> table = BuildTable();
  return table;
}

// Other keysyms a key gives: shifted letters, the left tab, and the keypad
// with Num Lock off (grabbing by key, the hotkey fires either way).
struct KeysymAlias {
  unsigned keysym;
  unsigned code;
};
// These aliases are searched only after the main table fails. Each points at a code in the table
// (0x09, 0x0D, 0x60..0x69, 0x6E, 0xB3), so HotkeyText can always name the result.
constexpr KeysymAlias kAliases[] = {
    {XK_ISO_Left_Tab, 0x09}, {XK_KP_Enter, 0x0D},  {XK_KP_Insert, 0x60}, {XK_KP_End, 0x61},
    {XK_KP_Down, 0x62},      {XK_KP_Next, 0x63},   {XK_KP_Left, 0x64},   {XK_KP_Begin, 0x65},
    {XK_KP_Right, 0x66},     {XK_KP_Home, 0x67},   {XK_KP_Up, 0x68},     {XK_KP_Prior, 0x69},
    {XK_KP_Delete, 0x6E},    {XF86XK_AudioPause, 0xB3},
};

}  // namespace

// The span views the static vector, so it stays valid for the rest of the run.
std::span<const VirtualKey> VirtualKeyTable() { return Table(); }

const VirtualKey* FindVirtualKey(unsigned code) {
  const auto& table = Table();
  // lower_bound finds the first entry whose code is at least the one wanted, and only an exact
  // match is returned. For example, 0x07 falls between entries and gives nullptr.
  const auto found = std::lower_bound(table.begin(), table.end(), code,
                                      [](const VirtualKey& key, unsigned wanted) { return key.code < wanted; });
  return found != table.end() && found->code == code ? &*found : nullptr;
}

std::optional<unsigned> KeysymForVirtualKey(unsigned code) {
  if (const VirtualKey* key = FindVirtualKey(code)) return key->keysym;
  return std::nullopt;
}

std::optional<unsigned> VirtualKeyForKeysym(unsigned keysym) {
  // Uppercase letter keysyms are folded to lowercase, so Shift+A yields code 0x41, the same as
  // plain a.
  if (keysym >= XK_A && keysym <= XK_Z) keysym += XK_a - XK_A;
  // This is a linear search, because the table is sorted by code, not by keysym.
  for (const VirtualKey& key : Table()) {
    if (key.keysym == keysym) return key.code;
  }
  for (const KeysymAlias& alias : kAliases) {
    if (alias.keysym == keysym) return alias.code;
  }
  return std::nullopt;
}

std::string HotkeyText(unsigned modifiers, unsigned code) {
  std::string text;
  // Modifiers are always written in the order Ctrl, Alt, Shift, Super, so Ctrl|Shift with code
  // 0x76 gives "Ctrl+Shift+F7". Bits other than these four are not shown.
  if (modifiers & hotkey_modifier::kCtrl) text += "Ctrl+";
  if (modifiers & hotkey_modifier::kAlt) text += "Alt+";
  if (modifiers & hotkey_modifier::kShift) text += "Shift+";
  if (modifiers & hotkey_modifier::kSuper) text += "Super+";
  if (const VirtualKey* key = FindVirtualKey(code)) {
    text += key->name;
  } else {
    std::array<char, 16> hex{};
    // A code missing from the table shows as hex with at least two digits: 0x07 gives "0x07" and
    // 0x1FF gives "0x1FF". Sixteen characters hold "0x" plus eight hex digits plus the terminator.
    std::snprintf(hex.data(), hex.size(), "0x%02X", code);
    text += hex.data();
  }
  return text;
}

}  // namespace harkwell
