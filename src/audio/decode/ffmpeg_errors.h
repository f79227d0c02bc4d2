// Maps the real cause of a failed open (an FFmpeg error, a failed host name
// look-up, our own time-out) to the error codes the program interprets.
#pragma once

#include <string>

#include "audio/audio_error.h"

namespace harkwell::audio {

struct OpenFailure {
  int avError = 0;         // the FFmpeg return value (negative), 0 when none
  bool isNetwork = false;  // the location was an http/https URL
  bool isHttps = false;
  bool timedOut = false;  // our own deadline cut the operation short
  bool hostUnresolved = false;
  bool noDecoder = false;  // the container opened, its codec is not built in
  bool noAudio = false;    // the container holds no audio stream
};

AudioError ClassifyOpenFailure(const OpenFailure& failure);

// Looks the host of an http/https URL up before FFmpeg connects, because
// FFmpeg reports a failed look-up as a plain I/O error. Returns false only when
// the name definitely does not resolve (a numeric or local host always passes).
bool HostResolves(const std::string& url);

}  // namespace harkwell::audio
