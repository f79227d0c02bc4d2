// Turns a wx key event into the modifier set and key of the command table.
#include "app/key_translation_wx.h"

#include "base/command_table.h"

namespace harkwell {
namespace {

// X11 (evdev) hardware codes of the top-row digit keys 1..9, 0.
constexpr unsigned kFirstDigitRowKeycode = 10;
constexpr unsigned kLastDigitRowKeycode = 19;

}  // namespace

unsigned KeyModifiersOf(const wxKeyEvent& event) {
  unsigned modifiers = kNoModifier;
  if (event.RawControlDown()) modifiers |= kCtrl;
  if (event.ShiftDown()) modifiers |= kShift;
  if (event.AltDown()) modifiers |= kAlt;
  return modifiers;
}

int KeyOf(const wxKeyEvent& event) {
  const unsigned hardwareCode = event.GetRawKeyFlags();
  if (hardwareCode >= kFirstDigitRowKeycode && hardwareCode <= kLastDigitRowKeycode) {
    return "1234567890"[hardwareCode - kFirstDigitRowKeycode];
  }
  switch (const int code = event.GetKeyCode()) {
    case WXK_SPACE: return kKeySpace;
    case WXK_LEFT: case WXK_NUMPAD_LEFT: return kKeyLeft;
    case WXK_RIGHT: case WXK_NUMPAD_RIGHT: return kKeyRight;
    case WXK_UP: case WXK_NUMPAD_UP: return kKeyUp;
    case WXK_DOWN: case WXK_NUMPAD_DOWN: return kKeyDown;
    case WXK_HOME: case WXK_NUMPAD_HOME: return kKeyHome;
    case WXK_END: case WXK_NUMPAD_END: return kKeyEnd;
    case WXK_BACK: return kKeyBackspace;
    case WXK_F11: return kKeyF11;
    default:
      if (code >= 'a' && code <= 'z') return code - 'a' + 'A';
      if (code > ' ' && code < 127) return code;
      return 0;
  }
}

}  // namespace harkwell
