// Recording file names from the date-and-time template, and the folder rules
// (the setting, the XDG music folder, the current directory).
#include "audio/recording/recording_names.h"

#include <array>
#include <string_view>
#include <system_error>
#include <utility>

#include "settings/settings.h"
#include "settings/user_folders.h"

namespace harkwell::audio {
namespace {

namespace fs = std::filesystem;

// Replaced in this order, so "{min}" never eats the start of "{minute}".
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTemplateTokens{{
    {"{année}", "%Y"},
    {"{annee}", "%Y"},
    {"{mois}", "%m"},
    {"{jour}", "%d"},
    {"{heure}", "%H"},
    {"{minute}", "%M"},
    {"{seconde}", "%S"},
    {"{year}", "%Y"},
    {"{month}", "%m"},
    {"{day}", "%d"},
    {"{hour}", "%H"},
    {"{min}", "%M"},
    {"{second}", "%S"},
    {"{sec}", "%S"},
}};

// strftime returns 0 both for an empty result and for one that does not fit the 256-byte buffer,
// so an over-long name comes back empty. For example, a 300-character literal template gives "",
// which the caller then replaces with the default template.
std::string FormatTime(const std::string& format, const std::tm& localTime) {
  if (format.empty()) return {};
  std::array<char, kRecordingNameLimit + 1> buffer{};
  // The format is the user's template by design; strftime only reads the time.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const std::size_t length = std::strftime(buffer.data(), buffer.size(), format.c_str(), &localTime);
#pragma GCC diagnostic pop
  return std::string(buffer.data(), length);
}

}  // namespace

// Setting values 1, 2 and 3 match the enum's numbering; 0, negatives and anything above 3 all give
// WAV.
RecordingFormat RecordingFormatFromSetting(int value) {
  switch (value) {
    case 1: return RecordingFormat::Mp3;
    case 2: return RecordingFormat::Ogg;
    case 3: return RecordingFormat::Flac;
    default: return RecordingFormat::Wav;
  }
}

std::string_view RecordingExtension(RecordingFormat format) {
  switch (format) {
    case RecordingFormat::Mp3: return ".mp3";
    case RecordingFormat::Ogg: return ".ogg";
    case RecordingFormat::Flac: return ".flac";
    case RecordingFormat::Wav: break;
  }
  return ".wav";
}

// The search resumes after the inserted conversion, so a replacement is never rescanned. Tokens go
// in table order, for example "{year}-{mois}_{min}" becomes "%Y-%m_%M". A bare "%" in the template
// stays a strftime conversion.
std::string ReplaceTemplateTokens(std::string_view recordingTemplate) {
  std::string text(recordingTemplate);
  for (const auto& [token, conversion] : kTemplateTokens) {
    for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at)) {
      text.replace(at, token.size(), conversion);
      at += conversion.size();
    }
  }
  return text;
}

// The "/" swap runs after formatting, so it also catches slashes that conversions produce, for
// example "%D" giving "06/01/24" becomes "06_01_24".
std::string FormatRecordingName(std::string_view recordingTemplate, const std::tm& localTime) {
  std::string name = FormatTime(ReplaceTemplateTokens(recordingTemplate), localTime);
  if (name.empty()) name = FormatTime(kDefaultRecordingTemplate, localTime);
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return name;
}

std::string RecordingFileName(const Settings& settings, RecordingFormat format) {
  const std::time_t now = std::time(nullptr);
  std::tm localTime{};
  // localtime_r fills the caller's struct instead of a shared static one.
  localtime_r(&now, &localTime);
  return FormatRecordingName(settings.recordingTemplate, localTime) + std::string(RecordingExtension(format));
}

std::string RecordingFileName(const Settings& settings) {
  return RecordingFileName(settings, RecordingFormatFromSetting(settings.recordingFormat));
}

fs::path MusicFolder(const EnvironmentLookup& environment) {
  return UserFolder("MUSIC", "Music", environment);
}

// If the current directory cannot be read, the relative path "." is returned, so the folder is
// never empty.
fs::path RecordingFolder(const Settings& settings, const EnvironmentLookup& environment) {
  if (!settings.recordingPath.empty()) return fs::path(settings.recordingPath);
  fs::path music = MusicFolder(environment);
  if (!music.empty()) return music;
  std::error_code error;
  fs::path current = fs::current_path(error);
  return error ? fs::path(".") : current;
}

// Numbering starts at "(2)", for example "a.wav", then "a (2).wav", then "a (3).wav". The loop
// also ends when exists reports an error (it then yields false) or after copy 9999, returning the
// last candidate as it stands.
fs::path UniqueRecordingPath(const fs::path& folder, const std::string& fileName) {
  fs::path candidate = folder / fileName;
  std::error_code error;
  const fs::path stem = fs::path(fileName).stem();
  const fs::path extension = fs::path(fileName).extension();
  for (int copy = 2; fs::exists(candidate, error) && copy < 10000; ++copy) {
    candidate = folder / (stem.string() + " (" + std::to_string(copy) + ")" + extension.string());
  }
  return candidate;
}

}  // namespace harkwell::audio
