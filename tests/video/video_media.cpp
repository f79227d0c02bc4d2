// Making the test videos with ffmpeg.
#include "video/video_media.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace harkwell::test {
namespace {

bool Run(const std::string& arguments) {
  // -y overwrites films left from earlier runs and only errors are logged. Stdin from /dev/null
  // keeps ffmpeg from reading the terminal. A zero status from the shell counts as success.
  const std::string command = "ffmpeg -y -loglevel error " + arguments + " </dev/null";
  return std::system(command.c_str()) == 0;
}

// Single quotes pass a path with spaces to the shell as one word.
std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

bool WriteSrt(const std::filesystem::path& path, const std::string& first, const std::string& second) {
  std::ofstream out(path);
  // Two cues, 0.2 to 4.8 s and 5.0 to 9.8 s, both inside the 10-second film.
  out << "1\n00:00:00,200 --> 00:00:04,800\n" << first << "\n\n2\n00:00:05,000 --> 00:00:09,800\n" << second << "\n";
  // The stream state after writing: false if opening or any write failed.
  return static_cast<bool>(out);
}

}  // namespace

bool MakeVideoMedia(const std::filesystem::path& folder, VideoMedia& media) {
  std::filesystem::create_directories(folder);
  media.folder = folder;
  media.film = folder / "film.mkv";
  media.filmMp4 = folder / "film.m4v";
  media.clip = folder / "clip.webm";
  media.subtitle = folder / "extra.srt";
  const auto english = folder / "english.srt";
  const auto french = folder / "french.srt";
  if (!WriteSrt(english, "Hello", "Goodbye") || !WriteSrt(french, "Bonjour", "Au revoir") ||
      !WriteSrt(media.subtitle, "Extra one", "Extra two")) {
    return false;
  }
  // Inputs 0 to 4 are the test picture, two sines at different pitches and the two SRT files; the
  // maps turn them into one video, two audio and two subtitle streams. A key-frame interval of 250
  // at 25 frames per second gives the 10-second film a single key frame, at 0.
  const std::string sources =
      "-f lavfi -i testsrc2=size=320x240:rate=25:duration=10 "
      "-f lavfi -i sine=frequency=440:duration=10 -f lavfi -i sine=frequency=660:duration=10 "
      "-i " + Quoted(english) + " -i " + Quoted(french) +
      " -map 0:v -map 1:a -map 2:a -map 3 -map 4 -c:v libx264 -preset ultrafast -g 250 -c:a aac "
      "-metadata:s:a:0 language=eng -metadata:s:a:1 language=fra "
      "-metadata:s:s:0 language=eng -metadata:s:s:1 language=fra ";
  // Titles are added only to the Matroska film; the MP4 keeps only languages.
  const std::string titles =
      "-metadata title='Harbour Film' "
      "-metadata:s:a:0 title='English commentary' -metadata:s:a:1 title='French dub' "
      "-metadata:s:s:0 title='English subtitles' -metadata:s:s:1 title='French subtitles' ";
  // The && chain stops at the first failed command, so no later file is made after a failure.
  return Run(sources + titles + "-c:s srt " + Quoted(media.film)) &&
         Run(sources + "-c:s mov_text -f mp4 " + Quoted(media.filmMp4)) &&
         Run("-f lavfi -i testsrc2=size=160x120:rate=25:duration=2 -f lavfi -i sine=frequency=550:duration=2 "
             "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -c:a libopus " + Quoted(media.clip));
}

}  // namespace harkwell::test
