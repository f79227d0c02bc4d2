// Reading a compressed tar archive member by member.
#include "update/tar_reader.h"

#include <lzma.h>
// next_in as a pointer to const bytes.
#define ZLIB_CONST
#include <zlib.h>

#include <array>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <optional>

namespace harkwell {

namespace {

// Tar headers and data are laid out in 512-byte blocks.
constexpr std::size_t kBlock = 512;
constexpr std::size_t kInputChunk = 64 * 1024;
// Upper bound on a GNU long-name, long-link or pax data block, each of which is read whole into
// memory.
constexpr std::uint64_t kSpecialDataCap = 1024 * 1024;  // long names and pax records
// Memory limit handed to the xz decoder.
constexpr std::uint64_t kXzMemoryLimit = 256ull * 1024 * 1024;

enum class Compression { kGzip, kXz, kUnknown };

}  // namespace

// Bytes of the decompressed archive, read in order.
class DecompressingInput {
 public:
  // Opens in binary mode with close-on-exec (the glibc "e" flag).
  explicit DecompressingInput(const std::filesystem::path& archive) : file_(std::fopen(archive.c_str(), "rbe")) {
    if (file_ == nullptr) {
      error_ = "the archive cannot be opened";
      return;
    }
    // The first bytes pick the decompressor, and the file is rewound so the decoder sees them too.
    // Any other start leaves compression_ unknown with an error set, and Read then yields nothing.
    std::array<unsigned char, 6> magic{};
    const std::size_t got = std::fread(magic.data(), 1, magic.size(), file_);
    std::rewind(file_);
    if (got >= 2 && magic[0] == 0x1f && magic[1] == 0x8b) {
      compression_ = Compression::kGzip;
      // Window bits 15 plus 16 make zlib expect and decode a gzip wrapper.
      if (inflateInit2(&gzip_, 15 + 16) != Z_OK) error_ = "zlib cannot start";
    } else if (got == 6 && std::memcmp(magic.data(), "\xFD" "7zXZ\0", 6) == 0) {
      compression_ = Compression::kXz;
      // LZMA_CONCATENATED accepts several xz streams in a row and reports the end only once told
      // LZMA_FINISH.
      if (lzma_stream_decoder(&xz_, kXzMemoryLimit, LZMA_CONCATENATED) != LZMA_OK) error_ = "liblzma cannot start";
    } else {
      error_ = "not a .tar.gz or .tar.xz archive";
    }
  }

  // Each decoder is ended only if it was the one chosen; the file is closed only if opening
  // succeeded.
  ~DecompressingInput() {
    if (compression_ == Compression::kGzip) inflateEnd(&gzip_);
    if (compression_ == Compression::kXz) lzma_end(&xz_);
    if (file_ != nullptr) std::fclose(file_);
  }
  DecompressingInput(const DecompressingInput&) = delete;
  DecompressingInput& operator=(const DecompressingInput&) = delete;

  const std::string& Error() const { return error_; }

  // Fills `out` with up to `size` bytes; fewer only at the end of the data or
  // on an error.
  std::size_t Read(char* out, std::size_t size) {
    std::size_t produced = 0;
    // Loops until size bytes are produced, an error is set or the stream is finished. The input
    // buffer is refilled only after the decoder has consumed all of it.
    while (produced < size && error_.empty() && !finished_) {
      if (available_ == 0 && !inputEnded_) RefillInput();
      if (!error_.empty()) break;
      const std::size_t got = compression_ == Compression::kGzip ? InflateSome(out + produced, size - produced)
                                                                 : UnxzSome(out + produced, size - produced);
      produced += got;
      // No output, no input left and the file at its end, yet the stream never finished: the
      // archive was cut short.
      if (got == 0 && available_ == 0 && inputEnded_ && !finished_) {
        if (error_.empty()) error_ = "the archive ends early";
        break;
      }
    }
    return produced;
  }

 private:
  // A read of zero bytes marks the input as ended; ferror tells a read failure apart from a normal
  // end of file.
  void RefillInput() {
    available_ = std::fread(input_.data(), 1, input_.size(), file_);
    next_ = input_.data();
    if (available_ == 0) {
      if (std::ferror(file_) != 0) error_ = "the archive cannot be read";
      inputEnded_ = true;
    }
  }

  std::size_t InflateSome(char* out, std::size_t size) {
    gzip_.next_in = next_;
    gzip_.avail_in = static_cast<uInt>(available_);
    gzip_.next_out = reinterpret_cast<Bytef*>(out);
    gzip_.avail_out = static_cast<uInt>(size);
    const int status = inflate(&gzip_, Z_NO_FLUSH);
    // The output produced is the part of out the decoder did not leave unused.
    const std::size_t produced = size - gzip_.avail_out;
    next_ = gzip_.next_in;
    available_ = gzip_.avail_in;
    // At the end of one gzip member the input is refilled if empty. No further bytes means the
    // whole stream is finished; more bytes mean the decoder is reset to start the next member.
    if (status == Z_STREAM_END) {
      // Another gzip member may follow (concatenated files).
      if (available_ == 0 && !inputEnded_) RefillInput();
      if (available_ == 0) {
        // finished_ stays false if the refill set an error, so Read reports that error instead.
        finished_ = error_.empty();
      } else if (inflateReset(&gzip_) != Z_OK) {
        error_ = "the archive's compression is damaged";
      }
    } else if (status != Z_OK && status != Z_BUF_ERROR) {
      error_ = "the archive's compression is damaged";
    }
    return produced;
  }

  std::size_t UnxzSome(char* out, std::size_t size) {
    xz_.next_in = next_;
    xz_.avail_in = available_;
    xz_.next_out = reinterpret_cast<std::uint8_t*>(out);
    xz_.avail_out = size;
    // LZMA_FINISH is passed once the file has been read to its end, so the decoder can report the
    // end of the last stream.
    const lzma_ret status = lzma_code(&xz_, inputEnded_ ? LZMA_FINISH : LZMA_RUN);
    const std::size_t produced = size - xz_.avail_out;
    next_ = xz_.next_in;
    available_ = xz_.avail_in;
    if (status == LZMA_STREAM_END) {
      finished_ = true;
    } else if (status != LZMA_OK) {
      // A buffer error means the decoder could get no further with the input it was given, which
      // here means truncation.
      error_ = status == LZMA_BUF_ERROR ? "the archive ends early" : "the archive's compression is damaged";
    }
    return produced;
  }

  std::FILE* file_;
  Compression compression_ = Compression::kUnknown;
  z_stream gzip_{};
  lzma_stream xz_ = LZMA_STREAM_INIT;
  std::array<unsigned char, kInputChunk> input_{};
  const unsigned char* next_ = nullptr;
  std::size_t available_ = 0;
  bool inputEnded_ = false;
  bool finished_ = false;
  std::string error_;
};

namespace {

// Header text fields need not be NUL-terminated; strnlen stops at the field length, for example
// for a 100-character name that fills its field.
std::string FieldText(const char* block, std::size_t offset, std::size_t length) {
  const char* start = block + offset;
  return std::string(start, strnlen(start, length));
}

// An octal number field, or a base-256 one (first byte 0x80) as GNU tar
// writes sizes of 8 GiB and more.
std::optional<std::uint64_t> NumberField(const char* block, std::size_t offset, std::size_t length) {
  const auto* field = reinterpret_cast<const unsigned char*>(block + offset);
  std::uint64_t value = 0;
  // Base-256: the remaining bytes are shifted in big-endian order. The test before each shift
  // refuses a value that would no longer fit in 64 bits.
  if (field[0] == 0x80) {
    for (std::size_t at = 1; at < length; ++at) {
      if (value >> 55 != 0) return std::nullopt;
      value = value << 8 | field[at];
    }
    return value;
  }
  // Octal: leading spaces and NULs are skipped, so "0000644 " gives 420. The digits must end at a
  // space, a NUL or the field's end, and an all-blank field counts as 0.
  std::size_t at = 0;
  while (at < length && (field[at] == ' ' || field[at] == 0)) ++at;
  bool digits = false;
  for (; at < length && field[at] >= '0' && field[at] <= '7'; ++at) {
    // Refuses a value that one more multiplication by 8 would overflow.
    if (value >> 60 != 0) return std::nullopt;
    value = value * 8 + static_cast<std::uint64_t>(field[at] - '0');
    digits = true;
  }
  if (at < length && field[at] != ' ' && field[at] != 0) return std::nullopt;
  if (!digits) return 0;
  return value;
}

// The stored number is compared with the unsigned sum of all 512 bytes. The eight checksum bytes
// at 148 to 155 are counted as spaces, contributing 8 × 32 = 256.
bool ChecksumMatches(const char* block) {
  const std::optional<std::uint64_t> stored = NumberField(block, 148, 8);
  if (!stored) return false;
  std::uint64_t sum = 0;
  for (std::size_t at = 0; at < kBlock; ++at) {
    sum += at >= 148 && at < 156 ? ' ' : static_cast<unsigned char>(block[at]);
  }
  return sum == *stored;
}

// An all-zero header block marks the end of the archive.
bool IsZeroBlock(const char* block) {
  for (std::size_t at = 0; at < kBlock; ++at) {
    if (block[at] != 0) return false;
  }
  return true;
}

// Type '\0' is the old regular-file flag and '7' a contiguous file, and both are read as files.
// Any unlisted type is kOther, which still carries data.
TarMemberKind KindOf(char typeFlag) {
  switch (typeFlag) {
    case '0':
    case '\0':
    case '7':
      return TarMemberKind::kFile;
    case '5':
      return TarMemberKind::kDirectory;
    case '2':
      return TarMemberKind::kSymbolicLink;
    case '1':
      return TarMemberKind::kHardLink;
    default:
      return TarMemberKind::kOther;
  }
}

// The pax records ("<length> <key>=<value>\n") that matter here.
struct PaxValues {
  std::optional<std::string> path;
  std::optional<std::string> linkPath;
  std::optional<std::uint64_t> size;
};

// Each record starts with its own full length in decimal, counting the digits, the space and the
// newline. "12 path=abc\n" is 2 + 1 + 8 + 1 = 12 bytes and gives the record "path=abc". A record
// that breaks this layout or lacks '=' fails the whole block.
bool ParsePax(std::string_view data, PaxValues& values) {
  while (!data.empty()) {
    std::size_t length = 0;
    std::size_t at = 0;
    // Digits stop being read once the number reaches the data's size, which keeps length from
    // overflowing; the checks below then reject it.
    while (at < data.size() && data[at] >= '0' && data[at] <= '9' && length < data.size()) {
      length = length * 10 + static_cast<std::size_t>(data[at] - '0');
      ++at;
    }
    if (at == 0 || at >= data.size() || data[at] != ' ' || length <= at + 1 || length > data.size() ||
        data[length - 1] != '\n') {
      return false;
    }
    const std::string_view record = data.substr(at + 1, length - at - 2);
    data.remove_prefix(length);
    const std::size_t equals = record.find('=');
    if (equals == std::string_view::npos) return false;
    const std::string_view key = record.substr(0, equals);
    const std::string_view value = record.substr(equals + 1);
    // Keys other than path, linkpath and size are ignored, and a repeated key keeps its last
    // value.
    if (key == "path") values.path = std::string(value);
    if (key == "linkpath") values.linkPath = std::string(value);
    if (key == "size") {
      std::uint64_t size = 0;
      for (const char c : value) {
        // The size must be plain decimal; the shift test refuses values near the 64-bit limit
        // before multiplying by 10.
        if (c < '0' || c > '9' || size >> 59 != 0) return false;
        size = size * 10 + static_cast<std::uint64_t>(c - '0');
      }
      values.size = size;
    }
  }
  return true;
}

}  // namespace

// error_ is copied from input_ in the initialiser list, which works because input_ is declared
// before error_. An archive that cannot be opened, or has an unknown format, is therefore reported
// before the first Next.
TarReader::TarReader(const std::filesystem::path& archive)
    : input_(std::make_unique<DecompressingInput>(archive)), error_(input_->Error()) {}

TarReader::~TarReader() = default;

bool TarReader::ReadBlock(char* block) {
  const std::size_t got = input_->Read(block, kBlock);
  if (got == kBlock) return true;
  error_ = !input_->Error().empty() ? input_->Error() : "the archive ends early";
  return false;
}

// Reads and discards the rest of the current member's data plus its padding, so Next always starts
// at a header block.
bool TarReader::SkipRemainder() {
  std::array<char, 16 * 1024> scratch;
  std::uint64_t left = remaining_ + padding_;
  while (left > 0) {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, scratch.size()));
    if (input_->Read(scratch.data(), piece) != piece) {
      error_ = !input_->Error().empty() ? input_->Error() : "the archive ends early";
      return false;
    }
    left -= piece;
  }
  remaining_ = padding_ = 0;
  return true;
}

// The data is read whole, then skipped up to the next 512-byte boundary.
bool TarReader::ReadSpecialData(std::uint64_t size, std::string& data) {
  if (size > kSpecialDataCap) {
    error_ = "an archive header is too long";
    return false;
  }
  data.assign(static_cast<std::size_t>(size), '\0');
  if (input_->Read(data.data(), data.size()) != data.size()) {
    error_ = !input_->Error().empty() ? input_->Error() : "the archive ends early";
    return false;
  }
  remaining_ = 0;
  // (512 − 1000 % 512) % 512 gives 24 bytes of padding after 1000 bytes of data; a multiple of 512
  // gives 0.
  padding_ = (kBlock - size % kBlock) % kBlock;
  return SkipRemainder();
}

bool TarReader::Next(TarMember& member) {
  // Any data of the previous member the caller did not read is skipped first. Once an error is
  // set, every later call returns false.
  if (!error_.empty() || !SkipRemainder()) return false;
  // Long names, long links and pax values apply only to the next ordinary header, so each call
  // starts with them empty.
  std::optional<std::string> longName;
  std::optional<std::string> longLink;
  PaxValues pax;
  std::array<char, kBlock> block;
  while (true) {
    const std::size_t got = input_->Read(block.data(), kBlock);
    // A clean end of input at a header boundary is taken as the archive's end; a partial block is
    // not.
    if (got == 0 && input_->Error().empty()) return false;  // ends without the zero blocks
    if (got != kBlock) {
      error_ = !input_->Error().empty() ? input_->Error() : "the archive ends early";
      return false;
    }
    if (IsZeroBlock(block.data())) return false;
    if (!ChecksumMatches(block.data())) {
      error_ = "an archive header is damaged";
      return false;
    }
    const std::optional<std::uint64_t> size = NumberField(block.data(), 124, 12);
    if (!size) {
      error_ = "an archive header is damaged";
      return false;
    }
    const char typeFlag = block[156];
    // GNU long name (L), long link (K), pax (x) and global pax (g) headers carry data for what
    // follows rather than a member. A global header's data is read and ignored.
    if (typeFlag == 'L' || typeFlag == 'K' || typeFlag == 'x' || typeFlag == 'g') {
      std::string data;
      if (!ReadSpecialData(*size, data)) return false;
      // c_str() cuts the text at its first NUL, which drops the terminating NUL stored with a long
      // name.
      if (typeFlag == 'L') longName = std::string(data.c_str());
      if (typeFlag == 'K') longLink = std::string(data.c_str());
      if (typeFlag == 'x' && !ParsePax(data, pax)) {
        error_ = "an archive header is damaged";
        return false;
      }
      continue;
    }
    member = TarMember{};
    member.typeFlag = typeFlag;
    member.kind = KindOf(typeFlag);
    // The 155-byte prefix is read only from ustar headers and is joined to the name with a slash.
    const std::string prefix = std::memcmp(block.data() + 257, "ustar", 5) == 0 ? FieldText(block.data(), 345, 155) : "";
    // Path precedence is pax path first, then GNU long name, then prefix plus name.
    member.path = pax.path ? *pax.path
                  : longName ? *longName
                  : prefix.empty() ? FieldText(block.data(), 0, 100)
                                   : prefix + "/" + FieldText(block.data(), 0, 100);
    member.linkTarget = pax.linkPath ? *pax.linkPath : longLink ? *longLink : FieldText(block.data(), 157, 100);
    // Only the permission, setuid, setgid and sticky bits are kept; an unreadable mode field gives
    // 0.
    member.mode = static_cast<unsigned>(NumberField(block.data(), 100, 8).value_or(0) & 07777);
    member.size = pax.size ? *pax.size : *size;
    // Links and folders carry no data, whatever their size field says.
    const bool carriesData = member.kind == TarMemberKind::kFile || member.kind == TarMemberKind::kOther;
    // Only files and unknown kinds leave data to read, and the padding follows from that: 100
    // bytes of data leave 412 bytes of padding.
    remaining_ = carriesData ? member.size : 0;
    if (!carriesData) member.size = 0;
    padding_ = (kBlock - remaining_ % kBlock) % kBlock;
    return true;
  }
}

// Reads at most 64 KiB at a time and never past the member's data. A refusing sink stops reading
// without setting Error(), and what is left is skipped by the next call to Next.
bool TarReader::ReadData(const std::function<bool(std::string_view piece)>& sink) {
  std::array<char, 64 * 1024> buffer;
  while (remaining_ > 0) {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, buffer.size()));
    if (input_->Read(buffer.data(), piece) != piece) {
      error_ = !input_->Error().empty() ? input_->Error() : "the archive ends early";
      return false;
    }
    remaining_ -= piece;
    if (!sink(std::string_view(buffer.data(), piece))) return false;
  }
  return true;
}

}  // namespace harkwell
