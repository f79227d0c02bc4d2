// The format-family table: each family with the decoders, demuxers and
// protocols that make it playable. A family counts as present only when all
// of them are in the FFmpeg this program runs with.
#include "audio/decode/format_families.h"

#include <array>
#include <initializer_list>
#include <mutex>
#include <string_view>

#include <dlfcn.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace harkwell::audio {
namespace {

struct Family {
  std::string_view name;
  std::initializer_list<const char*> decoders;   // any one of them suffices
  std::initializer_list<const char*> demuxers;   // all are needed
  std::initializer_list<const char*> protocols;  // all are needed
};

constexpr std::string_view kMidi = "MIDI";

const std::array<Family, 11> kFamilies{{
    {"FLAC", {"flac"}, {"flac"}, {}},
    {"Opus", {"opus", "libopus"}, {"ogg"}, {}},
    {"Windows Media Audio", {"wmav2", "wmapro", "wmalossless"}, {"asf"}, {}},
    {"WavPack", {"wavpack"}, {"wv"}, {}},
    {"Monkey's Audio", {"ape"}, {"ape"}, {}},
    {"Apple Lossless", {"alac"}, {"mov"}, {}},
    {kMidi, {}, {}, {}},
    {"Audio CD", {"pcm_s16le"}, {"libcdio"}, {}},
    {"DSD", {"dsd_lsbf", "dsd_msbf"}, {"dsf", "iff"}, {}},
    {"HLS streams", {}, {"hls"}, {"http", "https"}},
    {"AAC/M4A", {"aac", "libfdk_aac"}, {"mov", "aac"}, {}},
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

bool HasDemuxer(const char* name) {
  if (std::string_view(name) == "libcdio") RegisterInputDevices();
  return av_find_input_format(name) != nullptr;
}

bool HasProtocol(const char* wanted) {
  void* opaque = nullptr;
  while (const char* name = avio_enum_protocols(&opaque, 0)) {
    if (std::string_view(name) == wanted) return true;
  }
  return false;
}

// Empty when FFmpeg has all the family needs, else why not.
std::string MissingPart(const Family& family) {
  if (!HasDecoder(family.decoders)) return "FFmpeg has no decoder";
  for (const char* demuxer : family.demuxers) {
    if (!HasDemuxer(demuxer)) {
      return std::string_view(demuxer) == "libcdio" ? "FFmpeg has no CD reader" : "FFmpeg cannot read the container";
    }
  }
  for (const char* protocol : family.protocols) {
    if (!HasProtocol(protocol)) return std::string("FFmpeg has no ") + protocol;
  }
  return {};
}

}  // namespace

std::vector<FormatFamilyStatus> CheckFormatFamilies(const MidiOptions& midi) {
  std::vector<FormatFamilyStatus> report;
  for (const Family& family : kFamilies) {
    FormatFamilyStatus status{std::string(family.name), false, {}};
    if (family.name == kMidi) {
      // FluidSynth is linked in; it plays with an instrument set on disk.
      const std::filesystem::path soundFont = UsableSoundFont(midi);
      status.decodes = !soundFont.empty();
      status.detail = status.decodes ? "SoundFont: " + soundFont.string() : "no SoundFont";
    } else {
      status.detail = MissingPart(family);
      status.decodes = status.detail.empty();
    }
    report.push_back(std::move(status));
  }
  return report;
}

std::string FormatFamilyText(const FormatFamilyStatus& family) {
  return family.detail.empty() ? family.name : family.name + " (" + family.detail + ")";
}

}  // namespace harkwell::audio
