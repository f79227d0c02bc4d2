// A fresh folder under /tmp for one test, removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace harkwell::testing {

// Owns one uniquely named directory under the system temporary path and deletes it, with its
// contents, when the object dies.
class TempFolder {
 public:
  // mkdtemp rewrites the XXXXXX in the buffer in place. If it fails, path_ stays empty.
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "harkwell-settings-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  // Owner permissions are restored first so remove_all can enter folders a test made unwritable.
  // The error_code overloads keep the destructor from throwing.
  ~TempFolder() {
    std::error_code error;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, error);
    std::filesystem::remove_all(path_, error);
  }
  // Copying is disabled because two copies would both try to remove the same folder.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Binary mode writes the exact bytes, and trunc replaces any earlier content. The parent folder
// must already exist.
inline void WriteText(const std::filesystem::path& file, std::string_view text) {
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// An unopenable file yields an empty string.
inline std::string ReadText(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

}  // namespace harkwell::testing
