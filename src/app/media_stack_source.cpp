// Loading the decoding stack's shared module on a worker thread.
#include "app/media_stack_source.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "support/log.h"
#include "support/program_parts.h"

// Defined where the stack is linked in; the program loads it instead.
extern "C" harkwell::CreateMediaStackFunction harkwell_media_stack_entry() __attribute__((weak));

namespace harkwell {
namespace {

// Loads the decoding stack exactly once, either on a worker started by StartLoading or on the
// thread calling Wait; started_ decides which one does it, and done_ with ended_ lets Wait block
// until the result is known.
class SharedModuleMediaStack final : public MediaStackSource {
 public:
  // Joining here keeps the worker from outliving the members it writes.
  ~SharedModuleMediaStack() override {
    if (worker_.joinable()) worker_.join();
  }

  void StartLoading(std::function<void()> loaded) override {
    const std::lock_guard<std::mutex> guard(lock_);
    // A repeated call starts no second thread, and its `loaded` callback never runs.
    if (started_) return;
    started_ = true;
    worker_ = std::thread([this, loaded = std::move(loaded)] {
      Load();
      if (loaded) loaded();
    });
  }

  CreateMediaStackFunction Wait() override {
    bool loadHere = false;
    {
      const std::lock_guard<std::mutex> guard(lock_);
      // Setting started_ here also turns any later StartLoading into a no-op.
      loadHere = !started_;
      started_ = true;
    }
    if (loadHere) Load();
    std::unique_lock<std::mutex> guard(lock_);
    ended_.wait(guard, [this] { return done_; });
    return create_;
  }

 private:
  // Runs once, on the worker or (when nothing started it) on the caller.
  void Load() {
    std::string error;
    void* entry = LoadProgramPart(kMediaStackFile, kMediaStackEntryName, error);
    CreateMediaStackFunction create = nullptr;
    // The part's entry is a function that returns the factory.
    if (entry != nullptr) create = reinterpret_cast<CreateMediaStackFunction (*)()>(entry)();
    if (create == nullptr) LogFormat("START", "The decoding stack is not available: %s", error.c_str());
    {
      const std::lock_guard<std::mutex> guard(lock_);
      create_ = create;
      // done_ is set under the lock so a waiter cannot miss the notification.
      done_ = true;
    }
    ended_.notify_all();
  }

  std::mutex lock_;
  std::condition_variable ended_;
  std::thread worker_;
  bool started_ = false;
  bool done_ = false;
  CreateMediaStackFunction create_ = nullptr;
};

}  // namespace

std::unique_ptr<MediaStackSource> ProgramMediaStackSource() {
  // The weak symbol's address is null when the stack is not linked into this image.
  if (&harkwell_media_stack_entry != nullptr) return std::make_unique<LinkedMediaStack>(harkwell_media_stack_entry());
  return std::make_unique<SharedModuleMediaStack>();
}

}  // namespace harkwell
