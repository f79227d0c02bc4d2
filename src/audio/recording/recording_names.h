// Where a recording goes: the formats and their extensions, the file name
// built from the date-and-time template, and the recording folder.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include "settings/environment.h"

namespace harkwell {
struct Settings;
}

namespace harkwell::audio {

enum class RecordingFormat { Wav = 0, Mp3 = 1, Ogg = 2, Flac = 3 };

inline constexpr const char* kDefaultRecordingTemplate = "%Y-%m-%d_%H-%M-%S";
// Longest name the date formatting may produce, in bytes, before the extension.
inline constexpr std::size_t kRecordingNameLimit = 255;

// The `Format` setting; values other than 1..3 read as WAV.
RecordingFormat RecordingFormatFromSetting(int value);
// ".wav", ".mp3", ".ogg" or ".flac".
std::string_view RecordingExtension(RecordingFormat format);

// The template with its French and English word tokens ("{year}", "{mois}"...)
// turned into strftime conversions.
std::string ReplaceTemplateTokens(std::string_view recordingTemplate);
// The template's name for `localTime`, without extension: tokens replaced,
// formatted like strftime. A name that comes out empty or too long falls back to
// the default template; a "/" becomes "_", so a name always stays one file
// inside the recording folder.
std::string FormatRecordingName(std::string_view recordingTemplate, const std::tm& localTime);
// The name for now in local time, with the extension of `format`.
std::string RecordingFileName(const Settings& settings, RecordingFormat format);
std::string RecordingFileName(const Settings& settings);

// XDG_MUSIC_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (default
// ~/.config/user-dirs.dirs) with $HOME expanded, else ~/Music; empty when
// there is no home folder.
std::filesystem::path MusicFolder(const EnvironmentLookup& environment = ProcessEnvironment());
// `Path` when set, else the music folder, else the current directory.
std::filesystem::path RecordingFolder(const Settings& settings,
                                      const EnvironmentLookup& environment = ProcessEnvironment());
// `folder`/`name`; when that file exists already, "name (2).ext", "(3)"...
// so an earlier recording is never overwritten.
std::filesystem::path UniqueRecordingPath(const std::filesystem::path& folder, const std::string& fileName);

}  // namespace harkwell::audio
