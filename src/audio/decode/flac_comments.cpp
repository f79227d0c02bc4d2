// Reading a FLAC file's metadata blocks up to its Vorbis comment block.
#include "audio/decode/flac_comments.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

namespace harkwell::audio {
namespace {

// The low seven bits of a block's header byte give its type, and the top bit marks the last
// metadata block.
constexpr unsigned char kBlockTypeMask = 0x7F;
constexpr unsigned char kLastBlockFlag = 0x80;
constexpr unsigned char kVorbisCommentBlock = 4;
constexpr unsigned char kPaddingBlock = 1;
// Bounds the walk so that a chain of many small blocks ends; after this many blocks with no
// comment block, nothing is returned.
constexpr int kMaxBlocksWalked = 1024;

// Size stays 0 unless the open succeeds and the path is a regular file, so every ReadAt on a
// failed open, a directory or a device fails.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat info {};
    if (fd_ >= 0 && ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) size_ = static_cast<std::uint64_t>(info.st_size);
  }
  ~ReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  std::uint64_t Size() const { return size_; }
  bool ReadAt(std::uint64_t offset, std::size_t length, char* bytes) const {
    // Written as a subtraction so that offset plus length cannot overflow; checking offset against
    // size_ first keeps the subtraction from wrapping.
    if (fd_ < 0 || offset > size_ || length > size_ - offset) return false;
    std::size_t done = 0;
    while (done < length) {
      const ssize_t got = ::pread(fd_, bytes + done, length - done, static_cast<off_t>(offset + done));
      // A zero return (end of file) or an error fails the read, so the loop cannot spin.
      if (got <= 0) return false;
      done += static_cast<std::size_t>(got);
    }
    return true;
  }
  bool ReadAt(std::uint64_t offset, std::size_t length, std::string& bytes) const {
    bytes.resize(length);
    return ReadAt(offset, length, bytes.data());
  }

 private:
  int fd_;
  std::uint64_t size_ = 0;
};

// Where "fLaC" should be: after an ID3v2 tag when the file starts with one.
std::uint64_t StreamStart(const ReadOnlyFile& file) {
  std::string header;
  if (!file.ReadAt(0, 10, header) || header.compare(0, 3, "ID3") != 0) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(header.data());
  // Each size byte carries seven bits, so a byte with its top bit set makes the header invalid and
  // the stream is looked for at 0. For example, size bytes 00 00 02 01 give 2<<7|1 = 257, so the
  // start is 267, or 277 when flag 0x10 announces a footer.
  if ((b[6] | b[7] | b[8] | b[9]) & 0x80) return 0;
  const std::uint64_t size = (static_cast<std::uint64_t>(b[6]) << 21) | (b[7] << 14) | (b[8] << 7) | b[9];
  const bool footer = (b[5] & 0x10) != 0;
  return 10 + size + (footer ? 10 : 0);
}

// Reads a block's bytes in order through one small buffer, so a block of
// megabytes costs no allocation of its size.
class BlockReader {
 public:
  BlockReader(const ReadOnlyFile& file, std::uint64_t start, std::uint64_t length)
      : file_(file), next_(start), left_(length) {}

  // Appends `length` bytes to `out`; false when the block ends first.
  bool Take(std::size_t length, std::string& out) {
    // Left() counts the buffered bytes as well, so a request longer than the rest of the block
    // fails before anything is appended.
    if (length > Left()) return false;
    out.reserve(out.size() + length);
    while (length > 0) {
      if (bufferAt_ == bufferFill_ && !Refill()) return false;
      const std::size_t part = std::min(length, bufferFill_ - bufferAt_);
      out.append(buffer_ + bufferAt_, part);
      bufferAt_ += part;
      length -= part;
    }
    return true;
  }
  std::optional<std::uint32_t> Little32() {
    const char* bytes = nullptr;
    // Fast path: the four bytes are all buffered. Otherwise Take gathers them across a refill.
    if (bufferFill_ - bufferAt_ >= 4) {
      bytes = buffer_ + bufferAt_;
      bufferAt_ += 4;
    } else {
      scratch_.clear();
      if (!Take(4, scratch_)) return std::nullopt;
      bytes = scratch_.data();
    }
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    // Little-endian: bytes 10 00 00 00 give 16. b[3] is widened first so that a shift into bit 31
    // does not go through a signed int.
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  }
  bool Skip(std::size_t length) {
    scratch_.clear();
    while (length > 0) {
      // Skips in 4096-byte steps through scratch_, so a huge vendor length allocates nothing of
      // its size and fails once it passes the block's end.
      const std::size_t part = std::min<std::size_t>(length, 4096);
      if (!Take(part, scratch_)) return false;
      scratch_.clear();
      length -= part;
    }
    return true;
  }
  std::uint64_t Left() const { return left_ + (bufferFill_ - bufferAt_); }

 private:
  bool Refill() {
    // Refills at most one buffer's worth; 0 left means the block is used up.
    const auto part = static_cast<std::size_t>(std::min<std::uint64_t>(left_, sizeof buffer_));
    if (part == 0 || !file_.ReadAt(next_, part, buffer_)) return false;
    next_ += part;
    left_ -= part;
    bufferAt_ = 0;
    bufferFill_ = part;
    return true;
  }

  const ReadOnlyFile& file_;
  std::uint64_t next_;
  std::uint64_t left_;  // not yet in the buffer
  char buffer_[32 * 1024];
  std::size_t bufferFill_ = 0;
  std::size_t bufferAt_ = 0;
  std::string scratch_;
};

// The comment list of a block: vendor string, count, then each comment as a
// length and its bytes; packed as they come, in one pass.
bool ReadCommentList(BlockReader& block, FlacComments& comments) {
  const auto vendorLength = block.Little32();
  if (!vendorLength || !block.Skip(*vendorLength)) return false;
  const auto count = block.Little32();
  // Each comment needs at least its four length bytes.
  if (!count || *count > block.Left() / 4) return false;
  std::string& packed = comments.packed;
  // Each entry's four length bytes become one NUL byte, so the packed text stays near the block's
  // remaining size.
  packed.reserve(static_cast<std::size_t>(block.Left()));
  for (std::uint32_t index = 0; index < *count; ++index) {
    const auto length = block.Little32();
    const std::size_t start = packed.size();
    if (!length || !block.Take(*length, packed)) return false;
    const std::string_view entry = std::string_view(packed).substr(start);
    const std::size_t equals = entry.find('=');
    // An entry with no '=', an empty key or an inner NUL is cut back off and not counted.
    if (equals == std::string_view::npos || equals == 0 || entry.find('\0') != std::string_view::npos) {
      packed.resize(start);
      continue;
    }
    // Only the key's ASCII letters are raised; the value keeps its case.
    for (std::size_t i = start; i < start + equals; ++i) {
      const char c = packed[i];
      if (c >= 'a' && c <= 'z') packed[i] = static_cast<char>(c - 'a' + 'A');
    }
    packed.push_back('\0');
    ++comments.count;
  }
  // The closing NUL ends the list. An empty list packs to this single byte.
  packed.push_back('\0');
  return true;
}

}  // namespace

// Keeps the last-block flag and swaps in the padding type: 0x84 becomes 0x81, and 0x04 becomes
// 0x01.
unsigned char AsPaddingBlock(unsigned char headerByte) {
  return static_cast<unsigned char>((headerByte & kLastBlockFlag) | kPaddingBlock);
}

std::optional<FlacComments> ReadFlacComments(const std::filesystem::path& path) {
  const ReadOnlyFile file(path);
  std::uint64_t at = StreamStart(file);
  std::string bytes;
  if (!file.ReadAt(at, 4, bytes) || bytes != "fLaC") return std::nullopt;
  at += 4;
  for (int walked = 0; walked < kMaxBlocksWalked; ++walked) {
    if (!file.ReadAt(at, 4, bytes)) return std::nullopt;
    const auto headerByte = static_cast<unsigned char>(bytes[0]);
    // The block length is 24 bits, big-endian, after the type byte.
    const std::uint32_t length = (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[1])) << 16) |
                                 (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2])) << 8) |
                                 static_cast<unsigned char>(bytes[3]);
    if ((headerByte & kBlockTypeMask) == kVorbisCommentBlock) {
      // The block must fit in the file after its 4-byte header. The min keeps the subtraction from
      // wrapping when at+4 passes the end.
      if (length > file.Size() - std::min(file.Size(), at + 4)) return std::nullopt;
      BlockReader block(file, at + 4, length);
      FlacComments comments{at, headerByte, {}, 0};
      if (!ReadCommentList(block, comments)) return std::nullopt;
      return comments;
    }
    // The last block was reached without a comment block.
    if ((headerByte & kLastBlockFlag) != 0) return std::nullopt;
    // The next header follows this block's 4-byte header and its body.
    at += 4 + std::uint64_t{length};
  }
  return std::nullopt;
}

}  // namespace harkwell::audio
