// The desktop entry's text and the Exec= quoting rules.
#include "platform/desktop_entry.h"

#include "platform/media_mime_types.h"

namespace harkwell {
namespace {

// Characters the desktop entry rules reserve in an Exec= argument, and "%"
// (field codes) and "=" (which some readers split at).
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`%=";

}  // namespace

bool IsPlainExecPath(std::string_view path) {
  if (path.empty()) return false;
  for (const char c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    if (kReserved.find(c) != std::string_view::npos) return false;
  }
  return true;
}

std::string ExecProgramField(const std::filesystem::path& program) {
  const std::string path = program.string();
  if (IsPlainExecPath(path)) return path;
  // Inside the quotes ", `, $ and \ take a backslash; then the key file's
  // own escapes apply to the whole value (\ doubled, a line break as \n),
  // and a literal % is written %%.
  std::string quoted = "\"";
  for (const char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string field;
  for (const char c : quoted) {
    if (c == '\\') {
      field += "\\\\";
    } else if (c == '\n') {
      field += "\\n";
    } else if (c == '%') {
      field += "%%";
    } else {
      field += c;
    }
  }
  return field;
}

std::string DesktopEntryText(std::string_view execProgram, bool withMimeTypes) {
  std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Version=1.4\n"
      "Name=Harkwell\n"
      "GenericName=Media Player\n"
      "GenericName[fr]=Lecteur multimédia\n"
      "Comment=Play audio, video, internet radio and podcasts from the keyboard, with a screen reader\n"
      "Comment[fr]=Écouter musique, vidéos, radio sur Internet et podcasts au clavier, avec un lecteur d'écran\n"
      "Keywords=audio;music;video;radio;podcast;playlist;accessibility;screen reader;\n"
      "Keywords[fr]=audio;musique;vidéo;radio;podcast;liste de lecture;accessibilité;lecteur d'écran;\n";
  text += "Exec=" + std::string(execProgram) + " %F\n";
  text += "Icon=" + std::string(kIconName) + "\n";
  text +=
      "Terminal=false\n"
      "StartupNotify=true\n"
      "Categories=AudioVideo;Audio;Player;\n";
  if (withMimeTypes) {
    text += "MimeType=";
    for (std::string_view type : AllMediaMimeTypes()) text += std::string(type) + ";";
    text += "\n";
  }
  return text;
}

}  // namespace harkwell
