// Stream creation: chooses the decoder for a location and turns every failure
// into an error code. Local files are opened through FFmpeg's file protocol
// only, so a crafted local playlist-like file cannot make FFmpeg fetch URLs.
#include "audio/decode/stream_factory.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <thread>

#include "audio/decode/ffmpeg_stream.h"
#include "audio/decode/rate_limited_stream.h"
#include "audio/decode/url_stream.h"

namespace harkwell::audio {

bool IsNetworkLocation(std::string_view location) {
  auto startsWith = [location](std::string_view prefix) {
    return location.size() >= prefix.size() && strncasecmp(location.data(), prefix.data(), prefix.size()) == 0;
  };
  return startsWith("http://") || startsWith("https://");
}

bool IsMidiPath(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".mid" || extension == ".midi" || extension == ".kar" || extension == ".rmi";
}

OpenResult OpenFileStream(const std::filesystem::path& path, const OpenOptions& options) {
  // Only a regular file is handed to a decoder: FFmpeg's open of a FIFO,
  // socket or device named like a song would block the caller for ever, while
  // its open of a regular file returns.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return {nullptr, AudioError::FileOpen};
  if (IsMidiPath(path)) {
    auto midi = MidiStream::Open(path, options.midi);
    return {std::move(midi.stream), midi.error};
  }
  auto opened = FfmpegStream::Open("file:" + path.string(), nullptr);
  if (!opened.stream) return {nullptr, opened.error};
  // DSD and PCM above 192 kHz: played at a rate the tempo processors take.
  std::unique_ptr<MediaStream> playable = RateLimitedStream::Wrap(std::move(opened.stream));
  if (!playable) return {nullptr, AudioError::Format};
  return {std::move(playable), AudioError::Ok};
}

OpenResult OpenUrlStream(const std::string& url, const OpenOptions& options) {
  if (!IsNetworkLocation(url)) return {nullptr, AudioError::FileOpen};
  NetworkStreamOptions network{options.networkTimeout, options.networkBufferMs, options.preBufferPercent,
                               options.userAgent};
  auto opened = UrlStream::Open(url, network);
  return {std::move(opened.stream), opened.error};
}

OpenResult OpenStream(const std::string& location, const OpenOptions& options) {
  if (IsNetworkLocation(location)) return OpenUrlStream(location, options);
  return OpenFileStream(location, options);
}

void OpenUrlStreamAsync(const std::string& url, const OpenOptions& options, std::function<void(OpenResult)> done) {
  std::thread([url, options, done = std::move(done)]() mutable { done(OpenUrlStream(url, options)); }).detach();
}

std::future<OpenResult> OpenUrlStreamAsync(const std::string& url, const OpenOptions& options) {
  auto promise = std::make_shared<std::promise<OpenResult>>();
  auto future = promise->get_future();
  OpenUrlStreamAsync(url, options, [promise](OpenResult result) { promise->set_value(std::move(result)); });
  return future;
}

}  // namespace harkwell::audio
