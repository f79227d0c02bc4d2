// Reading a compressed tar archive (.tar.gz or .tar.xz, told apart by their
// first bytes) member by member: ustar headers, GNU long names and pax
// records for long paths and sizes. It only reads; what may be written where
// is archive_unpack's decision.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace harkwell {

enum class TarMemberKind { kFile, kDirectory, kSymbolicLink, kHardLink, kOther };

struct TarMember {
  std::string path;        // as stored: may be absolute or hold ".." (the caller checks)
  TarMemberKind kind = TarMemberKind::kOther;
  std::string linkTarget;  // links only
  std::uint64_t size = 0;  // bytes of data (files)
  unsigned mode = 0;       // permission bits as stored
  char typeFlag = 0;       // the header's type character, for messages
};

class DecompressingInput;

class TarReader {
 public:
  // Opens `archive`; check Error() before reading.
  explicit TarReader(const std::filesystem::path& archive);
  ~TarReader();
  TarReader(const TarReader&) = delete;
  TarReader& operator=(const TarReader&) = delete;

  // The next member, its data not yet read. False at the end of the archive
  // or on an error (Error() then says what).
  bool Next(TarMember& member);
  // Passes the current member's data to `sink` in pieces; false when the
  // archive is damaged or the sink refuses a piece.
  bool ReadData(const std::function<bool(std::string_view piece)>& sink);
  // Empty while all is well.
  const std::string& Error() const { return error_; }

 private:
  bool ReadBlock(char* block);
  bool SkipRemainder();
  bool ReadSpecialData(std::uint64_t size, std::string& data);

  std::unique_ptr<DecompressingInput> input_;
  std::uint64_t remaining_ = 0;  // data bytes of the current member not yet read
  std::uint64_t padding_ = 0;    // bytes up to the next 512-byte boundary after them
  std::string error_;
};

}  // namespace harkwell
