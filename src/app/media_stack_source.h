// Where the program gets its decoding stack from. The program loads it as a
// shared module on a worker thread once the window shows, so the window
// appears and answers keys before FFmpeg, FluidSynth and the sound output
// are in memory; tests and single-image builds link it in.
#pragma once

#include <functional>
#include <memory>

#include "base/media_stack.h"

namespace harkwell {

class MediaStackSource {
 public:
  virtual ~MediaStackSource() = default;
  // Begins loading in the background. `loaded` runs on some thread when the
  // load has ended, successfully or not; it only posts to the UI thread.
  virtual void StartLoading(std::function<void()> loaded) = 0;
  // Waits for the load begun by StartLoading (or loads now when it was not
  // begun): the stack's factory, or null when it could not be loaded.
  virtual CreateMediaStackFunction Wait() = 0;
  // True when Wait() never waits: the stack then joins before the window's
  // creation steps run.
  virtual bool ReadyAtOnce() const { return false; }
};

// A stack linked into the program: ready at once.
class LinkedMediaStack final : public MediaStackSource {
 public:
  explicit LinkedMediaStack(CreateMediaStackFunction create) : create_(create) {}
  void StartLoading(std::function<void()> loaded) override {
    if (loaded) loaded();
  }
  CreateMediaStackFunction Wait() override { return create_; }
  bool ReadyAtOnce() const override { return true; }

 private:
  CreateMediaStackFunction create_;
};

// The stack as this program has it: linked in when it is (tests, a
// single-image build), else the shared module "harkwell-media.so" from the
// program's parts folder, loaded on a worker thread.
std::unique_ptr<MediaStackSource> ProgramMediaStackSource();

// The shared module holding the decoding stack.
inline constexpr const char* kMediaStackFile = "harkwell-media.so";

}  // namespace harkwell
