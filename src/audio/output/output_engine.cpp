// The engine over a device driver: every blocking driver call runs on the
// device worker thread and the caller waits a bounded time for it, so a
// hanging sound server cannot freeze the user interface.
#include "audio/output/output_engine.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string_view>

#include "audio/output/device_worker.h"
#include "audio/output/mixer.h"
#include "audio/output/pulse_backend.h"
#include "audio/output/sdl_backend.h"

namespace harkwell::audio {
namespace {

// Long enough for a sound server that is merely slow to answer, short enough
// that a hung one costs the user interface no more than a hiccup.
constexpr auto kDeviceTimeout = std::chrono::seconds(3);
constexpr auto kConnectTimeout = std::chrono::milliseconds(1500);

std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::shared_ptr<DeviceBackend> ChooseBackend(DeviceWorker& worker) {
  const std::string_view forced = Environment("HARKWELL_AUDIO_OUTPUT");
  const std::string_view sdlDriver = Environment("SDL_AUDIODRIVER");
  const bool sdlNamed = !sdlDriver.empty() && sdlDriver != "pulseaudio" && sdlDriver != "pulse";
  const bool wantSdl = forced == "sdl" || (forced != "pulseaudio" && sdlNamed);
  if (!wantSdl) {
    if (std::shared_ptr<DeviceBackend> pulse = PulseBackend::Connect(kConnectTimeout)) return pulse;
  }
  return std::make_shared<SdlBackend>(worker);
}

OutputConfig Clamped(const OutputConfig& config) {
  return OutputConfig{std::clamp(config.bufferMs, 100, 5000), std::clamp(config.updatePeriodMs, 5, 500)};
}

}  // namespace

OutputEngine::OutputEngine() : OutputEngine(ChooseBackend) {}

OutputEngine::OutputEngine(BackendChooser chooser)
    : mixer_(std::make_shared<Mixer>()),
      worker_(std::make_unique<DeviceWorker>()),
      chooser_(std::move(chooser)) {}

OutputEngine::~OutputEngine() {
  Release();
  mixer_->StopThread();
  std::lock_guard lock(backendMutex_);
  // Torn down where it was used; a driver still hung keeps it until it returns.
  worker_->Run([backend = std::move(backend_)]() mutable { backend.reset(); }, kDeviceTimeout);
}

bool OutputEngine::EnsureBackend() {
  std::lock_guard lock(backendMutex_);
  if (backendChosen_) return backend_ != nullptr;
  auto chosen = std::make_shared<std::shared_ptr<DeviceBackend>>();
  const bool answered =
      worker_->Run([chooser = chooser_, chosen, &worker = *worker_] { *chosen = chooser(worker); }, kDeviceTimeout);
  if (!answered) return false;  // asked again next time
  backend_ = *chosen;
  backendChosen_ = true;
  return backend_ != nullptr;
}

void OutputEngine::ForgetBackend() {
  std::lock_guard lock(backendMutex_);
  // Torn down on the device thread, where it was used.
  worker_->Post([backend = std::move(backend_)]() mutable { backend.reset(); });
  backend_.reset();
  backendChosen_ = false;
}

std::string OutputEngine::DriverName() const {
  std::lock_guard lock(backendMutex_);
  return backend_ ? backend_->DriverName() : std::string();
}

std::vector<OutputDevice> OutputEngine::Devices() {
  if (!EnsureBackend()) return {};
  auto devices = std::make_shared<std::vector<OutputDevice>>();
  std::shared_ptr<DeviceBackend> backend;
  {
    std::lock_guard lock(backendMutex_);
    backend = backend_;
  }
  const bool answered = worker_->Run([backend, devices] { *devices = backend->Devices(); }, kDeviceTimeout);
  if (!answered) return {};
  return *devices;
}

AudioError OutputEngine::Start(int deviceNumber, const OutputConfig& config) {
  std::lock_guard lock(mutex_);
  CloseDevice();
  const OutputConfig clamped = Clamped(config);
  if (!EnsureBackend()) return AudioError::Driver;
  AudioError error = OpenDevice(deviceNumber, clamped.bufferMs);
  // The driver chosen earlier may be gone (a sound server that ended): the
  // default device is tried once more on whatever answers now.
  if (error == AudioError::Driver && deviceNumber == kDefaultDevice) {
    ForgetBackend();
    if (EnsureBackend()) error = OpenDevice(deviceNumber, clamped.bufferMs);
  }
  if (error != AudioError::Ok) return error;
  DeviceTiming device;
  {
    std::lock_guard backendLock(backendMutex_);
    device = backend_->Timing();
  }
  // The buffer must bridge one wake-up of the mixing thread and the device's
  // own pulls, whatever the settings say.
  mixer_->SetTiming(MixTiming{std::max(clamped.bufferMs, clamped.updatePeriodMs + 2 * device.periodMs),
                              clamped.updatePeriodMs, device.periodMs, device.bufferMs});
  {
    std::lock_guard backendLock(backendMutex_);
    mixer_->AttachDevice(backend_.get());
  }
  started_ = everStarted_ = true;
  deviceNumber_ = deviceNumber;
  config_ = clamped;
  mixer_->EnsureThread();
  return AudioError::Ok;
}

AudioError OutputEngine::OpenDevice(int deviceNumber, int playbackBufferMs) {
  if (deviceNumber != kDefaultDevice && deviceNumber < 1) return AudioError::Device;
  struct Outcome {
    std::mutex mutex;
    bool abandoned = false;
    AudioError error = AudioError::Start;
  };
  auto outcome = std::make_shared<Outcome>();
  std::shared_ptr<DeviceBackend> backend;
  {
    std::lock_guard lock(backendMutex_);
    backend = backend_;
  }
  auto task = [backend, mixer = mixer_, outcome, deviceNumber, playbackBufferMs] {
    const AudioError error = backend->Open(deviceNumber, playbackBufferMs, *mixer);
    std::lock_guard lock(outcome->mutex);
    if (outcome->abandoned) {
      // The caller gave up waiting: do not leave a device open behind it.
      if (error == AudioError::Ok) backend->Close();
      return;
    }
    outcome->error = error;
  };
  const bool answered = worker_->Run(std::move(task), kDeviceTimeout);
  std::lock_guard lock(outcome->mutex);
  if (!answered) outcome->abandoned = true;
  return answered ? outcome->error : AudioError::Start;
}

void OutputEngine::Release() {
  std::lock_guard lock(mutex_);
  CloseDevice();
}

void OutputEngine::CloseDevice() {
  const bool wasStarted = started_;
  started_ = false;
  mixer_->DetachDevice();
  if (!wasStarted) return;
  std::shared_ptr<DeviceBackend> backend;
  {
    std::lock_guard lock(backendMutex_);
    backend = backend_;
  }
  if (backend) worker_->Run([backend] { backend->Close(); }, kDeviceTimeout);
}

bool OutputEngine::IsStarted() const {
  std::lock_guard lock(mutex_);
  return started_;
}

int OutputEngine::DeviceNumber() const {
  std::lock_guard lock(mutex_);
  return deviceNumber_;
}

OutputConfig OutputEngine::Config() const {
  std::lock_guard lock(mutex_);
  return config_;
}

bool OutputEngine::Resting() const { return mixer_->Resting(); }

CreatedStream OutputEngine::CreateStream(std::shared_ptr<AudioSource> source) {
  if (!source) return {nullptr, AudioError::Handle};
  const StreamFormat format = source->Format();
  if (format.channels < 1 || format.channels > 64 || format.sampleRate < 1000 || format.sampleRate > 768000) {
    return {nullptr, AudioError::Format};
  }
  std::lock_guard lock(mutex_);
  if (!everStarted_) return {nullptr, AudioError::Init};
  try {
    const MixTiming timing = mixer_->Timing();
    // Room for the longest buffer these settings can ask, plus one pull.
    const double bufferSeconds = (timing.bufferMs + timing.updatePeriodMs + 2 * timing.devicePeriodMs) / 1000.0;
    const auto ringFrames = static_cast<std::size_t>(bufferSeconds * format.sampleRate) + StreamCore::kPullFrames;
    const DecodingStream* decoding = dynamic_cast<const DecodingStream*>(source.get());
    const std::int64_t startFrame = decoding != nullptr ? decoding->PositionFrames() : 0;
    auto core = std::make_shared<StreamCore>(std::move(source), ringFrames, startFrame);
    mixer_->Add(core);
    return {std::unique_ptr<OutputStream>(new OutputStream(mixer_, std::move(core))), AudioError::Ok};
  } catch (const std::bad_alloc&) {
    return {nullptr, AudioError::Memory};
  }
}

}  // namespace harkwell::audio
