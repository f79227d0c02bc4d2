// The format-family table: each plug-in name with the decoders, demuxers and
// protocols that make the family playable. A family counts as present only
// when all of them are in the FFmpeg this program runs with.
#include "audio/decode/format_families.h"

#include <array>
#include <initializer_list>
#include <mutex>

#include <dlfcn.h>

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "audio/decode/midi_stream.h"

namespace harkwell::audio {
namespace {

struct Family {
  std::string_view name;
  std::initializer_list<const char*> decoders;   // any one of them suffices
  std::initializer_list<const char*> demuxers;   // all are needed
  std::initializer_list<const char*> protocols;  // all are needed
};

const std::array<Family, 12> kFamilies{{
    {"bassflac.dll", {"flac"}, {"flac"}, {}},
    {"bassopus.dll", {"opus", "libopus"}, {"ogg"}, {}},
    {"basswma.dll", {"wmav2", "wmapro", "wmalossless"}, {"asf"}, {}},
    {"basswv.dll", {"wavpack"}, {"wv"}, {}},
    {"bassape.dll", {"ape"}, {"ape"}, {}},
    {"bassalac.dll", {"alac"}, {"mov"}, {}},
    {"bassmidi.dll", {}, {}, {}},
    {"basscd.dll", {"pcm_s16le"}, {"libcdio"}, {}},
    {"bassdsd.dll", {"dsd_lsbf", "dsd_msbf"}, {"dsf", "iff"}, {}},
    {"basshls.dll", {}, {"hls"}, {"http", "https"}},
    {"bassmix.dll", {}, {}, {}},
    {"bass_aac.dll", {"aac", "libfdk_aac"}, {"mov", "aac"}, {}},
}};

bool HasDecoder(std::initializer_list<const char*> names) {
  if (names.size() == 0) return true;
  for (const char* name : names) {
    if (avcodec_find_decoder_by_name(name)) return true;
  }
  return false;
}

// Input devices (the CD reader among them) live in libavdevice, which drags
// in libavfilter and costs tens of milliseconds at every start. The program
// plays no device, so it is loaded only when this report asks about one.
void RegisterInputDevices() {
  static std::once_flag devices;
  std::call_once(devices, [] {
    const std::string library = "libavdevice.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR);
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return;
    using RegisterAll = void (*)();
    if (auto registerAll = reinterpret_cast<RegisterAll>(dlsym(handle, "avdevice_register_all"))) registerAll();
  });
}

bool HasDemuxers(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (std::string_view(name) == "libcdio") RegisterInputDevices();
    if (!av_find_input_format(name)) return false;
  }
  return true;
}

bool HasProtocol(const char* wanted) {
  void* opaque = nullptr;
  while (const char* name = avio_enum_protocols(&opaque, 0)) {
    if (std::string_view(name) == wanted) return true;
  }
  return false;
}

}  // namespace

const std::vector<std::string>& FormatFamilyNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const Family& family : kFamilies) list.emplace_back(family.name);
    return list;
  }();
  return names;
}

bool DecodesFormatFamily(std::string_view pluginName, const std::filesystem::path& soundFont) {
  // The mixer is this audio layer itself; MIDI is FluidSynth, linked in, and
  // plays only with an instrument set on disk.
  if (pluginName == "bassmix.dll") return true;
  if (pluginName == "bassmidi.dll") {
    std::error_code error;
    return std::filesystem::is_regular_file(soundFont.empty() ? kDefaultSoundFont : soundFont, error);
  }
  for (const Family& family : kFamilies) {
    if (family.name != pluginName) continue;
    if (!HasDecoder(family.decoders) || !HasDemuxers(family.demuxers)) return false;
    for (const char* protocol : family.protocols) {
      if (!HasProtocol(protocol)) return false;
    }
    return true;
  }
  return false;
}

}  // namespace harkwell::audio
