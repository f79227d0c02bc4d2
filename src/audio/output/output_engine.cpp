// The engine over SDL2: every SDL call runs on the device worker thread and
// the caller waits a bounded time for it, so a hanging sound server cannot
// freeze the user interface. The SDL callback only renders the mixer.
#include "audio/output/output_engine.h"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <new>

#include "audio/output/device_worker.h"
#include "audio/output/mixer.h"

namespace harkwell::audio {

// What the device worker owns: the SDL audio subsystem and the open device.
// Touched only on the worker thread.
struct DeviceSession {
  bool sdlReady = false;
  SDL_AudioDeviceID device = 0;

  bool EnsureSdl() {
    if (!sdlReady) sdlReady = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return sdlReady;
  }
};

namespace {

// Long enough for a sound server that is merely slow to answer, short enough
// that a hung one costs the user interface no more than a hiccup.
constexpr auto kDeviceTimeout = std::chrono::seconds(3);

void SDLCALL RenderCallback(void* userdata, Uint8* bytes, int length) {
  auto* mixer = static_cast<Mixer*>(userdata);
  const auto frames = static_cast<std::size_t>(length) / (2 * sizeof(float));
  mixer->Render(reinterpret_cast<float*>(bytes), frames);
}

OutputConfig Clamped(const OutputConfig& config) {
  return OutputConfig{std::clamp(config.bufferMs, 100, 5000), std::clamp(config.updatePeriodMs, 5, 500)};
}

// The device's own buffer: about a sixteenth of the playback buffer, between
// 6 and 25 ms (a power of two in frames, as drivers prefer). Every new block
// waits behind it, so it decides how soon a seek, a pause or the first sound
// is heard; the long playback buffer before it is what protects the mix.
int DevicePeriodFrames(const OutputConfig& config) {
  const int wantedMs = std::clamp(config.bufferMs / 16, 6, 25);
  const auto wantedFrames = static_cast<unsigned>(wantedMs * OutputEngine::kSampleRate / 1000);
  return static_cast<int>(std::clamp(std::bit_floor(wantedFrames), 256u, 2048u));
}

}  // namespace

OutputEngine::OutputEngine()
    : mixer_(std::make_shared<Mixer>()),
      session_(std::make_shared<DeviceSession>()),
      worker_(std::make_unique<DeviceWorker>()) {}

OutputEngine::~OutputEngine() {
  Release();
  mixer_->StopThread();
  worker_->Run(
      [session = session_] {
        if (session->sdlReady) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        session->sdlReady = false;
      },
      kDeviceTimeout);
}

std::vector<OutputDevice> OutputEngine::Devices() {
  auto devices = std::make_shared<std::vector<OutputDevice>>();
  const bool answered = worker_->Run(
      [session = session_, devices] {
        if (!session->EnsureSdl()) return;
        const int count = SDL_GetNumAudioDevices(0);
        char* defaultName = nullptr;
        SDL_AudioSpec spec{};
        const bool knowsDefault = SDL_GetDefaultAudioInfo(&defaultName, &spec, 0) == 0;
        for (int i = 0; i < count; ++i) {
          const char* name = SDL_GetAudioDeviceName(i, 0);
          OutputDevice device;
          device.number = i + 1;
          device.name = name != nullptr ? name : "";
          // A driver with one anonymous device (disk, dummy) cannot name its
          // default: that one device is it.
          device.isDefault = knowsDefault ? (defaultName != nullptr && device.name == defaultName) : count == 1;
          devices->push_back(std::move(device));
        }
        SDL_free(defaultName);
      },
      kDeviceTimeout);
  if (!answered) return {};
  return *devices;
}

AudioError OutputEngine::Start(int deviceNumber, const OutputConfig& config) {
  std::lock_guard lock(mutex_);
  CloseDevice();
  const OutputConfig clamped = Clamped(config);
  const int periodFrames = DevicePeriodFrames(clamped);
  const int periodMs = periodFrames * 1000 / kSampleRate + 1;
  // The buffer must bridge one wake-up of the mixing thread and the device's
  // own buffer, whatever the settings say.
  MixTiming timing{std::max(clamped.bufferMs, clamped.updatePeriodMs + 2 * periodMs),
                   clamped.updatePeriodMs, periodMs};
  mixer_->SetTiming(timing);
  const AudioError error = OpenDevice(deviceNumber, periodFrames);
  if (error != AudioError::Ok) return error;
  started_ = everStarted_ = true;
  deviceNumber_ = deviceNumber;
  config_ = clamped;
  mixer_->EnsureThread();
  return AudioError::Ok;
}

AudioError OutputEngine::OpenDevice(int deviceNumber, int devicePeriodFrames) {
  if (deviceNumber != kDefaultDevice && deviceNumber < 1) return AudioError::Device;
  struct Outcome {
    std::mutex mutex;
    bool abandoned = false;
    AudioError error = AudioError::Start;
  };
  auto outcome = std::make_shared<Outcome>();
  auto task = [session = session_, mixer = mixer_, outcome, deviceNumber, devicePeriodFrames] {
    AudioError error = AudioError::Ok;
    SDL_AudioDeviceID device = 0;
    if (!session->EnsureSdl()) {
      error = AudioError::Driver;
    } else if (deviceNumber != kDefaultDevice && deviceNumber > SDL_GetNumAudioDevices(0)) {
      error = AudioError::Device;
    } else {
      const char* name = deviceNumber == kDefaultDevice ? nullptr : SDL_GetAudioDeviceName(deviceNumber - 1, 0);
      SDL_AudioSpec wanted{};
      wanted.freq = kSampleRate;
      wanted.format = AUDIO_F32SYS;
      wanted.channels = 2;
      wanted.samples = static_cast<Uint16>(devicePeriodFrames);
      wanted.callback = RenderCallback;
      wanted.userdata = mixer.get();
      SDL_AudioSpec obtained{};
      device = SDL_OpenAudioDevice(name, 0, &wanted, &obtained, 0);
      if (device == 0) error = AudioError::Driver;
    }
    std::lock_guard lock(outcome->mutex);
    if (outcome->abandoned) {
      // The caller gave up waiting: do not leave a device running behind it.
      if (device != 0) SDL_CloseAudioDevice(device);
      return;
    }
    outcome->error = error;
    if (device != 0) {
      session->device = device;
      SDL_PauseAudioDevice(device, 0);
    }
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
  started_ = false;
  worker_->Run(
      [session = session_] {
        if (session->device != 0) SDL_CloseAudioDevice(session->device);
        session->device = 0;
      },
      kDeviceTimeout);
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
