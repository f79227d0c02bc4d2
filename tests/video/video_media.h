// Real video files for the tests, made once per test program by the ffmpeg
// command in a temporary folder: a titled H.264/AAC Matroska film with two
// audio and two subtitle tracks, the same film in an MP4 container (whose
// tracks carry only languages), a short VP9/Opus WebM clip and an SRT file.
#pragma once

#include <filesystem>

namespace harkwell::test {

struct VideoMedia {
  std::filesystem::path folder;
  std::filesystem::path film;      // film.mkv, 10 s, titled "Harbour Film"
  std::filesystem::path filmMp4;   // film.m4v, the same streams
  std::filesystem::path clip;      // clip.webm, 2 s
  std::filesystem::path subtitle;  // extra.srt
};

// Makes the files under `folder` (created); false when ffmpeg failed.
bool MakeVideoMedia(const std::filesystem::path& folder, VideoMedia& media);

}  // namespace harkwell::test
