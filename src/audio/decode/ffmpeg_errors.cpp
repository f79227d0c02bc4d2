// Error classification for stream creation. The codes follow what the user is
// told: "could not open" for missing files and refused or missing URLs, "no
// internet" for names that do not resolve, "timed out", "SSL", "unsupported
// format" and "codec missing".
#include "audio/decode/ffmpeg_errors.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <string_view>

extern "C" {
#include <libavutil/error.h>
}

namespace harkwell::audio {
namespace {

bool IsHttpError(int avError) {
  switch (avError) {
    case AVERROR_HTTP_BAD_REQUEST:
    case AVERROR_HTTP_UNAUTHORIZED:
    case AVERROR_HTTP_FORBIDDEN:
    case AVERROR_HTTP_NOT_FOUND:
    case AVERROR_HTTP_OTHER_4XX:
    case AVERROR_HTTP_SERVER_ERROR:
      return true;
    default:
      return false;
  }
}

AudioError ClassifyNetwork(const OpenFailure& failure) {
  int error = failure.avError;
  if (IsHttpError(error)) return AudioError::FileOpen;
  switch (error) {
    case AVERROR(ECONNREFUSED):
    case AVERROR(ECONNRESET):
    case AVERROR(EHOSTUNREACH):
    case AVERROR(ECONNABORTED):
      return AudioError::FileOpen;
    case AVERROR(ENETUNREACH):
    case AVERROR(ENETDOWN):
      return AudioError::NoInternet;
    case AVERROR(ETIMEDOUT):
      return AudioError::Timeout;
    case AVERROR_PROTOCOL_NOT_FOUND:
      return failure.isHttps ? AudioError::Ssl : AudioError::FileOpen;
    case AVERROR_INVALIDDATA:
    case AVERROR_DEMUXER_NOT_FOUND:
    case AVERROR_STREAM_NOT_FOUND:
      return AudioError::FileForm;
    default:
      break;
  }
  // The TLS layers report a failed handshake as a plain I/O error (or an
  // unknown one) after the TCP connection was made: anything left over on an
  // https URL is a TLS failure.
  if (failure.isHttps) return AudioError::Ssl;
  return AudioError::FileOpen;
}

}  // namespace

AudioError ClassifyOpenFailure(const OpenFailure& failure) {
  if (failure.avError == AVERROR(ENOMEM)) return AudioError::Memory;
  if (failure.timedOut) return AudioError::Timeout;
  if (failure.hostUnresolved) return AudioError::NoInternet;
  if (failure.noDecoder) return AudioError::Codec;
  if (failure.noAudio) return AudioError::FileForm;
  if (failure.isNetwork) return ClassifyNetwork(failure);
  switch (failure.avError) {
    case AVERROR(ENOENT):
    case AVERROR(EACCES):
    case AVERROR(EISDIR):
    case AVERROR(ENOTDIR):
    case AVERROR(EPERM):
    case AVERROR(ELOOP):
    case AVERROR(ENAMETOOLONG):
      return AudioError::FileOpen;
    case AVERROR_DECODER_NOT_FOUND:
      return AudioError::Codec;
    default:
      // Unrecognised data, an empty file, a stream FFmpeg cannot find.
      return AudioError::FileForm;
  }
}

bool HostResolves(const std::string& url) {
  std::string_view rest = url;
  auto scheme = rest.find("://");
  if (scheme == std::string_view::npos) return true;
  rest.remove_prefix(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  std::string host;
  if (!rest.empty() && rest.front() == '[') {
    host = std::string(rest.substr(1, rest.find(']') - 1));
  } else {
    host = std::string(rest.substr(0, rest.find(':')));
  }
  if (host.empty()) return true;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  int status = getaddrinfo(host.c_str(), nullptr, &hints, &result);
  if (result) freeaddrinfo(result);
  // A name that does not exist, or a resolver that cannot be reached (no
  // network), means the user has no working connection to that host.
  return !(status == EAI_NONAME || status == EAI_FAIL || status == EAI_AGAIN
#ifdef EAI_NODATA
           || status == EAI_NODATA
#endif
  );
}

}  // namespace harkwell::audio
