// The program's modules in creation order, and how one subsystem finds
// another it works with (the scheduler finds the recorder, the tray the
// player). A module that has not joined yet is simply not found.
#pragma once

#include <memory>
#include <vector>

#include "base/module.h"

namespace harkwell {

class ModuleSet {
 public:
  void Add(std::unique_ptr<Module> module) { modules_.push_back(std::move(module)); }

  template <class T>
  T* Find() const {
    for (const auto& module : modules_) {
      if (auto* found = dynamic_cast<T*>(module.get())) return found;
    }
    return nullptr;
  }

  const std::vector<std::unique_ptr<Module>>& All() const { return modules_; }
  // Destroys the modules, last created first.
  void Clear() {
    while (!modules_.empty()) modules_.pop_back();
  }

 private:
  std::vector<std::unique_ptr<Module>> modules_;
};

}  // namespace harkwell
