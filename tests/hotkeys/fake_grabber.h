// A recording stand-in for the X11 grabber: grabs by number, refuses the
// combinations another program holds, and delivers presses as the X server
// would route them.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "hotkeys/key_grabber.h"

namespace harkwell::testing {

struct Grab {
  unsigned keysym;
  unsigned modifiers;
  bool operator<(const Grab& other) const {
    return std::tie(keysym, modifiers) < std::tie(other.keysym, other.modifiers);
  }
};

// Grabs by number like the X11 grabber; combinations in `heldElsewhere`
// belong to another program.
class FakeGrabber : public KeyGrabber {
 public:
  HotkeyDesktop Desktop() const override { return desktop; }
  GrabResult Grab(int id, unsigned keysym, unsigned modifiers) override {
    if (heldElsewhere.count({keysym, modifiers})) return GrabResult::kInUse;
    grabs[id] = {keysym, modifiers};
    return GrabResult::kGrabbed;
  }
  void Release(int id) override { grabs.erase(id); }
  void SetPressHandler(std::function<void(int id)> handler) override { press = std::move(handler); }

  // What a press of the combination does, as the X server would route it.
  void Press(unsigned keysym, unsigned modifiers) {
    for (const auto& [id, grab] : grabs) {
      if (grab.keysym == keysym && grab.modifiers == modifiers) return press(id);
    }
  }
  bool Holds(unsigned keysym, unsigned modifiers) const {
    for (const auto& [id, grab] : grabs) {
      if (grab.keysym == keysym && grab.modifiers == modifiers) return true;
    }
    return false;
  }

  std::map<int, struct Grab> grabs;
  std::set<struct Grab> heldElsewhere;
  std::function<void(int id)> press;
  HotkeyDesktop desktop = HotkeyDesktop::kX11;
};

}  // namespace harkwell::testing
