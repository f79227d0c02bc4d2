// The keys of global hotkeys as the settings file stores them: Windows
// modifier bits and virtual-key codes, so a stored hotkey keeps its meaning.
// A table maps each virtual-key code to the X keysym of its unshifted key and
// to the name people know the key by ("Page Up", not X's "Prior").
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace harkwell {

// The stored modifier bits.
namespace hotkey_modifier {
inline constexpr unsigned kAlt = 1;
inline constexpr unsigned kCtrl = 2;
inline constexpr unsigned kShift = 4;
inline constexpr unsigned kSuper = 8;  // the Windows key
inline constexpr unsigned kAll = kAlt | kCtrl | kShift | kSuper;
}  // namespace hotkey_modifier

struct VirtualKey {
  unsigned code;    // Windows virtual-key code
  unsigned keysym;  // X keysym of the unshifted key
  std::string_view name;
};

// Every key a hotkey can name, one row per virtual-key code.
std::span<const VirtualKey> VirtualKeyTable();
const VirtualKey* FindVirtualKey(unsigned code);

// The keysym a virtual key is grabbed by; nothing for codes not in the table.
std::optional<unsigned> KeysymForVirtualKey(unsigned code);
// The virtual key of a pressed key's keysym: the unshifted one, or a shifted
// or keypad form of the same key (Shift+A gives "A", keypad End gives
// numpad 1); nothing for keys a hotkey cannot name.
std::optional<unsigned> VirtualKeyForKeysym(unsigned keysym);

// "Ctrl+Alt+F7": the modifiers in the order Ctrl, Alt, Shift, Super, then
// the key's name, or "0x" and two hexadecimal digits for a code the table
// does not know.
std::string HotkeyText(unsigned modifiers, unsigned code);

}  // namespace harkwell
