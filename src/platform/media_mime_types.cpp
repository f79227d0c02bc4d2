// The registration list and its MIME types, as shared-mime-info names them.
#include "platform/media_mime_types.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace harkwell {
namespace {

// shared-mime-info knows no type for ".mp1", ".alac", ".rmi", ".cda" or
// ".umx": they stay in the list, with nothing to register. ".ts" is video
// by its MPEG transport type only (by name alone the desktop guesses a Qt
// translation file). Each list holds every type that shared-mime-info gives
// the extension by its name, so an explicit default set for a subtype (Vorbis
// in Ogg) never wins over this program's.
const std::vector<MediaFileType>& Table() {
  static const std::vector<MediaFileType> table = {
      {".mp3", {"audio/mpeg"}},
      {".mp2", {"audio/mp2", "video/mpeg"}},
      {".mp1", {}},
      {".wav", {"audio/x-wav"}},
      {".ogg", {"audio/ogg", "video/ogg", "audio/x-vorbis+ogg", "audio/x-flac+ogg", "audio/x-speex+ogg",
                "video/x-theora+ogg"}},
      {".oga", {"audio/ogg", "audio/x-vorbis+ogg", "audio/x-flac+ogg", "audio/x-speex+ogg"}},
      {".aiff", {"audio/x-aiff"}},
      {".aif", {"audio/x-aiff"}},
      {".flac", {"audio/flac"}},
      {".aac", {"audio/aac"}},
      {".m4a", {"audio/mp4"}},
      {".m4b", {"audio/x-m4b"}},
      {".m4r", {"audio/x-m4r"}},
      {".mp4", {"video/mp4"}},
      {".wma", {"audio/x-ms-wma"}},
      {".wmv", {"video/x-ms-wmv"}},
      {".opus", {"audio/ogg", "audio/x-opus+ogg"}},
      {".wv", {"audio/x-wavpack"}},
      {".ape", {"audio/x-ape"}},
      {".alac", {}},
      {".mid", {"audio/midi"}},
      {".midi", {"audio/midi"}},
      {".rmi", {}},
      {".kar", {"audio/midi"}},
      {".dff", {"audio/x-dff"}},
      {".dsf", {"audio/x-dsf"}},
      {".cda", {}},
      {".mod", {"audio/x-mod"}},
      {".s3m", {"audio/x-s3m"}},
      {".xm", {"audio/x-xm"}},
      {".it", {"audio/x-it"}},
      {".mtm", {"audio/x-mod"}},
      {".umx", {}},
      {".m3u", {"audio/x-mpegurl", "application/vnd.apple.mpegurl"}},
      {".m3u8", {"audio/x-mpegurl", "application/vnd.apple.mpegurl"}},
      {".pls", {"audio/x-scpls"}},
      {".mkv", {"video/x-matroska"}},
      {".avi", {"video/x-msvideo"}},
      {".mov", {"video/quicktime"}},
      {".webm", {"video/webm"}},
      {".flv", {"video/x-flv"}},
      {".ts", {"video/mp2t"}},
      {".m2ts", {"video/mp2t"}},
      {".vob", {"video/mpeg"}},
      {".ogv", {"video/ogg"}},
      {".3gp", {"video/3gpp"}},
      {".mpg", {"video/mpeg"}},
      {".mpeg", {"video/mpeg"}},
      {".m4v", {"video/mp4"}},
  };
  return table;
}

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lowered;
}

}  // namespace

std::span<const MediaFileType> MediaFileTypes() { return Table(); }

std::vector<std::string_view> MimeTypesOfExtension(std::string_view extension) {
  const std::string wanted = Lowered(extension);
  for (const MediaFileType& type : Table()) {
    if (type.extension == wanted) return type.mimeTypes;
  }
  return {};
}

std::vector<std::string_view> AllMediaMimeTypes() {
  std::vector<std::string_view> all;
  for (const MediaFileType& type : Table()) {
    for (std::string_view mime : type.mimeTypes) {
      if (std::find(all.begin(), all.end(), mime) == all.end()) all.push_back(mime);
    }
  }
  return all;
}

}  // namespace harkwell
