// Real files for the playlist manager tests: a fresh folder under /tmp per
// test, and whole-file reading and writing byte for byte.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace harkwell::testing {

// Each instance creates its own uniquely named folder under the system temp directory and deletes
// the folder and everything in it when the instance is destroyed.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "harkwell-manager-XXXXXX").string();
    // mkdtemp replaces the six X's in the pattern's own buffer and creates the folder, so the
    // filled-in pattern is the path; on failure path_ is left empty.
    path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~ScratchFolder() {
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, error);
  }
  // Copying is deleted so two objects never remove the same folder.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string operator/(std::string_view name) const { return (path_ / name).string(); }
  const std::filesystem::path& Path() const { return path_; }

  // The names in the folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
    // Directory iteration order is unspecified, so sorting gives tests a stable list to compare
    // with.
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

inline void WriteBytes(const std::string& file, std::string_view bytes) {
  // trunc drops any earlier content and binary keeps the bytes, line endings included, exactly as
  // given.
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::string& file) {
  std::ifstream stream(file, std::ios::binary);
  // Reads to end of stream; a file that cannot be opened yields an empty string.
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

}  // namespace harkwell::testing
