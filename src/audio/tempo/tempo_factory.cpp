// The module's one current processor and the choice of algorithm for the
// next one. Used on the UI thread only.

#include <memory>

#include "audio/tempo/signalsmith_processor.h"
#include "audio/tempo/soundtouch_processor.h"
#include "audio/tempo/speedy_processor.h"
#include "audio/tempo/tempo_processor.h"

namespace harkwell::audio {
namespace {

// Holds the module's whole state in one place. Settings and nextAlgorithm are read only when a
// processor is created, so changing them leaves an existing current processor as it is.
struct TempoModule {
  TempoAlgorithm nextAlgorithm = TempoAlgorithm::SoundTouch;
  TempoSettings settings;
  std::unique_ptr<TempoProcessor> current;
};

// A function-local static: it is built on first use and destroyed at program exit, which also
// deletes any processor still held in current.
TempoModule& Module() {
  static TempoModule module;
  return module;
}

}  // namespace

// Only 1 and 2 are cast, since their values match TempoAlgorithm::Speedy and
// TempoAlgorithm::Signalsmith. For example, SelectTempoAlgorithm(2) gives Signalsmith, while 0 and
// 7 both give SoundTouch.
void SelectTempoAlgorithm(int algorithm) {
  Module().nextAlgorithm = (algorithm == 1 || algorithm == 2)
                               ? static_cast<TempoAlgorithm>(algorithm)
                               : TempoAlgorithm::SoundTouch;
}

void SetTempoSettings(const TempoSettings& settings) { Module().settings = settings; }

// Returns a new, unopened processor that the caller owns; it does not replace current. SoundTouch
// leaves the switch through its case, so the call after the switch builds it.
std::unique_ptr<TempoProcessor> CreateTempoProcessor() {
  const TempoModule& module = Module();
  switch (module.nextAlgorithm) {
    case TempoAlgorithm::Speedy:
      return std::make_unique<SpeedyProcessor>(module.settings.speedy);
    case TempoAlgorithm::Signalsmith:
      return std::make_unique<SignalsmithProcessor>(module.settings.signalsmith);
    case TempoAlgorithm::SoundTouch:
      break;
  }
  return std::make_unique<SoundTouchProcessor>(module.settings.soundTouch);
}

// The processor is created lazily from the selected algorithm. The reference stays valid until
// DestroyTempoProcessor resets current.
TempoProcessor& CurrentTempoProcessor() {
  TempoModule& module = Module();
  if (!module.current) module.current = CreateTempoProcessor();
  return *module.current;
}

// Close runs before reset so the algorithm state and the source are freed through the processor's
// own Close. With no current processor, this does nothing.
void DestroyTempoProcessor() {
  TempoModule& module = Module();
  if (!module.current) return;
  module.current->Close();
  module.current.reset();
}

bool HasTempoProcessor() { return Module().current != nullptr; }

}  // namespace harkwell::audio
