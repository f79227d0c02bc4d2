// Creating decoding streams: local files (FFmpeg, or FluidSynth for MIDI) and
// http/https URLs, blocking for worker threads or asynchronous for the UI
// thread. Every result carries either the stream or the error code.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "audio/audio_error.h"
#include "audio/decode/media_stream.h"
#include "audio/decode/midi_stream.h"

namespace harkwell::audio {

// Streams opened by the player identify themselves as a browser does: some
// stations refuse unknown clients.
inline constexpr const char* kBrowserUserAgent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36";

struct OpenOptions {
  MidiOptions midi;
  std::chrono::milliseconds networkTimeout{30000};
  int networkBufferMs = 10000;
  int preBufferPercent = 50;
  std::string userAgent = kBrowserUserAgent;
};

struct OpenResult {
  std::unique_ptr<MediaStream> stream;
  AudioError error = AudioError::Ok;
  explicit operator bool() const { return stream != nullptr; }
};

// "http://" or "https://" at the start, without regard to case.
bool IsNetworkLocation(std::string_view location);
// .mid .midi .kar .rmi, without regard to case.
bool IsMidiPath(const std::filesystem::path& path);

OpenResult OpenFileStream(const std::filesystem::path& path, const OpenOptions& options = {});
// Blocks for up to the network time-out: for worker threads only.
OpenResult OpenUrlStream(const std::string& url, const OpenOptions& options = {});
// A URL or a local path.
OpenResult OpenStream(const std::string& location, const OpenOptions& options = {});

// Opens on a thread of its own; `done` runs on that thread with the result.
void OpenUrlStreamAsync(const std::string& url, const OpenOptions& options, std::function<void(OpenResult)> done);
std::future<OpenResult> OpenUrlStreamAsync(const std::string& url, const OpenOptions& options = {});

}  // namespace harkwell::audio
