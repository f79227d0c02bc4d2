// The library database as a module: opened for the program's life when the
// window is created, closed late at shut-down.
#pragma once

#include <filesystem>

#include "base/module.h"

namespace harkwell {

class DatabaseModule final : public Module {
 public:
  explicit DatabaseModule(std::filesystem::path dataFolder) : dataFolder_(std::move(dataFolder)) {}

  std::string_view Name() const override { return "db"; }
  std::vector<StartStep> StartSteps() override;
  std::vector<StopStep> StopSteps() override;

 private:
  std::filesystem::path dataFolder_;
};

}  // namespace harkwell
