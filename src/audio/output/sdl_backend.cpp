// SDL2 devices: enumeration, opening in callback mode at 44.1 kHz stereo
// float, pausing and closing while nothing plays.
#include "audio/output/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <string>

#include "audio/output/mixer.h"

namespace harkwell::audio {

// What the worker thread owns: the SDL audio subsystem, the open device and
// what it takes to open it again after an idle close.
struct SdlBackend::Session {
  bool sdlReady = false;
  SDL_AudioDeviceID device = 0;
  bool wanted = false;  // opened by the engine and not closed by it since
  std::string name;     // empty: the default device
  SDL_AudioSpec spec{};
  // Counted by the mixer's calls; a delayed close checks that no Resume or
  // Suspend came after the one that scheduled it.
  std::atomic<std::uint64_t> suspensions{0};
  bool suspended = true;

  bool EnsureSdl() {
    if (!sdlReady) sdlReady = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return sdlReady;
  }
  bool Reopen() {
    SDL_AudioSpec obtained{};
    device = SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 0, &spec, &obtained, 0);
    return device != 0;
  }
  void CloseDevice() {
    if (device != 0) SDL_CloseAudioDevice(device);
    device = 0;
  }
  // The disk driver starts a new file at every open: closing it would lose
  // what it has written, and a file costs nothing while it waits.
  bool ClosesWhenIdle() const {
    const char* driver = SDL_GetCurrentAudioDriver();
    return driver == nullptr || (std::string(driver) != "disk" && std::string(driver) != "dummy");
  }
};

namespace {

// A resting device stays open this long, so a pause of a few seconds resumes
// without reopening it.
constexpr auto kCloseWhenIdleAfter = std::chrono::seconds(5);

void SDLCALL RenderCallback(void* userdata, Uint8* bytes, int length) {
  auto* mixer = static_cast<Mixer*>(userdata);
  const auto frames = static_cast<std::size_t>(length) / (2 * sizeof(float));
  mixer->Render(reinterpret_cast<float*>(bytes), frames);
}

// The device's own buffer: about a sixteenth of the playback buffer, between
// 6 and 25 ms (a power of two in frames, as drivers prefer). Every new block
// waits behind it, so it decides how soon a seek, a pause or the first sound
// is heard; the long playback buffer before it is what protects the mix.
int DevicePeriodFrames(int playbackBufferMs) {
  const int wantedMs = std::clamp(playbackBufferMs / 16, 6, 25);
  const auto wantedFrames = static_cast<unsigned>(wantedMs * StreamCore::kDeviceRate / 1000);
  return static_cast<int>(std::clamp(std::bit_floor(wantedFrames), 256u, 2048u));
}

}  // namespace

SdlBackend::SdlBackend(DeviceWorker& worker) : worker_(worker), session_(std::make_shared<Session>()) {}

// The engine destroys its driver on the device worker, like every SDL call.
SdlBackend::~SdlBackend() {
  session_->wanted = false;
  session_->CloseDevice();
  if (session_->sdlReady) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  session_->sdlReady = false;
}

std::string SdlBackend::DriverName() const {
  const char* driver = SDL_GetCurrentAudioDriver();
  return std::string("sdl:") + (driver != nullptr ? driver : "none");
}

std::vector<OutputDevice> SdlBackend::Devices() {
  std::vector<OutputDevice> devices;
  if (!session_->EnsureSdl()) return devices;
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
    devices.push_back(std::move(device));
  }
  SDL_free(defaultName);
  return devices;
}

AudioError SdlBackend::Open(int deviceNumber, int playbackBufferMs, Mixer& mixer) {
  Session& session = *session_;
  if (!session.EnsureSdl()) return AudioError::Driver;
  if (deviceNumber != -1 && deviceNumber > SDL_GetNumAudioDevices(0)) return AudioError::Device;
  const char* name = deviceNumber == -1 ? nullptr : SDL_GetAudioDeviceName(deviceNumber - 1, 0);
  session.name = name != nullptr ? name : "";
  const int periodFrames = DevicePeriodFrames(playbackBufferMs);
  session.spec = SDL_AudioSpec{};
  session.spec.freq = StreamCore::kDeviceRate;
  session.spec.format = AUDIO_F32SYS;
  session.spec.channels = 2;
  session.spec.samples = static_cast<Uint16>(periodFrames);
  session.spec.callback = RenderCallback;
  session.spec.userdata = &mixer;
  if (!session.Reopen()) return AudioError::Driver;
  session.wanted = true;
  session.suspended = true;  // SDL opens a device paused
  const int periodMs = periodFrames * 1000 / StreamCore::kDeviceRate + 1;
  timing_ = DeviceTiming{periodMs, periodMs};
  return AudioError::Ok;
}

void SdlBackend::Close() {
  session_->wanted = false;
  session_->CloseDevice();
}

void SdlBackend::Resume() {
  ++session_->suspensions;
  worker_.Post([session = session_] {
    if (!session->wanted) return;
    session->suspended = false;
    if (session->device == 0 && !session->Reopen()) return;
    SDL_PauseAudioDevice(session->device, 0);
  });
}

void SdlBackend::Suspend() {
  const std::uint64_t suspension = ++session_->suspensions;
  worker_.Post([session = session_] {
    if (!session->wanted || session->device == 0) return;
    SDL_PauseAudioDevice(session->device, 1);
    session->suspended = true;
  });
  worker_.Post(
      [session = session_, suspension] {
        // Still resting since that suspension: nothing was played meanwhile.
        if (session->suspended && session->suspensions == suspension && session->ClosesWhenIdle()) {
          session->CloseDevice();
        }
      },
      std::chrono::duration_cast<std::chrono::milliseconds>(kCloseWhenIdleAfter));
}

}  // namespace harkwell::audio
