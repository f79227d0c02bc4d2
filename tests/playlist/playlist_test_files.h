// Real files for the playlist tests: a fresh folder under /tmp per test, and
// helpers that write playlists byte for byte and create empty media files.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace harkwell::testing {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "harkwell-playlist-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~TempFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder's path with a trailing '/', as a playlist folder is written.
  std::string Prefix() const { return path_.string() + "/"; }
  std::string operator/(std::string_view relative) const { return Prefix() + std::string(relative); }

 private:
  std::filesystem::path path_;
};

inline void WriteBytes(const std::string& file, std::string_view bytes) {
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The scanner never opens media files, so an empty file stands for one.
inline void Touch(const std::string& file) { WriteBytes(file, ""); }

}  // namespace harkwell::testing
