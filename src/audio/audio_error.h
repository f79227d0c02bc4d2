// The error codes the program interprets when a stream cannot be made, each
// mapped from the real cause by the layer (numbers kept from the design).
#pragma once

namespace harkwell::audio {

enum class AudioError : int {
  Ok = 0,
  Memory = 1,         // out of memory
  FileOpen = 2,       // missing file, refused or 404 URL
  Driver = 3,         // no usable output driver
  Format = 6,         // unsupported sample format
  Position = 7,       // invalid position
  Init = 8,           // layer not started
  Start = 9,          // output could not start
  Ssl = 10,           // TLS failure
  Handle = 5,         // invalid stream
  NoInternet = 32,    // host not resolvable, no network
  Timeout = 40,       // connection or read timed out
  FileForm = 41,      // not a media file / unsupported file format
  Codec = 44,         // a codec this build lacks
  Device = 23,        // invalid device
  NotAvailable = 37,  // requested data not available
  Unknown = -1,
};

}  // namespace harkwell::audio
