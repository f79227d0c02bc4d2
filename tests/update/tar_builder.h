// Archives made by the tests, byte for byte: tar members of any kind (the
// hostile ones too: absolute paths, "..", links leading outside, devices),
// compressed with gzip or xz the way release tools do it.
#pragma once

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace harkwell::test {

// One tar member as the builder writes it; the helpers below fill path, type, data, link and mode
// in that order and leave paxPath false.
struct TarEntry {
  std::string path;
  char type = '0';       // '0' file, '5' folder, '2' symbolic link, '1' hard link, '3' device...
  std::string data;      // file contents
  std::string link;      // link target
  unsigned mode = 0644;
  bool paxPath = false;  // the path in a pax record instead of the header
};

// Each helper fixes the type and a usual mode: 0644 for files and hard links, 0755 for folders and
// 0777 for symbolic links. Only File lets a test choose the mode.
inline TarEntry File(std::string path, std::string data, unsigned mode = 0644) {
  return {std::move(path), '0', std::move(data), {}, mode};
}
inline TarEntry Folder(std::string path) { return {std::move(path), '5', {}, {}, 0755}; }
inline TarEntry Symlink(std::string path, std::string target) { return {std::move(path), '2', {}, std::move(target), 0777}; }
inline TarEntry Hardlink(std::string path, std::string target) { return {std::move(path), '1', {}, std::move(target), 0644}; }

namespace tar_detail {

// Writes value as length - 1 zero-padded octal digits followed by a NUL, the form ustar numeric
// fields use: Octal(field, 8, 0644) gives "0000644" and a terminating NUL.
inline void Octal(char* field, std::size_t length, unsigned long long value) {
  std::snprintf(field, length, "%0*llo", static_cast<int>(length - 1), value);
}

// Rounds up to whole 512-byte blocks filled with NULs: 300 bytes become 512, 512 stay 512, and
// empty data stays empty, so a member without data adds no block.
inline std::string Padded(std::string bytes) {
  bytes.resize((bytes.size() + 511) / 512 * 512, '\0');
  return bytes;
}

// Builds one 512-byte ustar header. The name sits at 0, mode, uid, gid, size and mtime at 100 to
// 136, the type at 156, the link at 157, and the magic "ustar" and version "00" at 257 and 263. A
// name or link longer than 100 bytes is cut. The owner ids and the time are fixed values, so the
// same entries always give the same bytes.
inline std::string Header(std::string_view name, char type, std::size_t size, std::string_view link, unsigned mode) {
  std::string block(512, '\0');
  name.copy(block.data(), std::min<std::size_t>(name.size(), 100));
  Octal(&block[100], 8, mode);
  Octal(&block[108], 8, 1000);
  Octal(&block[116], 8, 1000);
  Octal(&block[124], 12, size);
  Octal(&block[136], 12, 1700000000);
  block[156] = type;
  link.copy(&block[157], std::min<std::size_t>(link.size(), 100));
  std::memcpy(&block[257], "ustar", 6);
  std::memcpy(&block[263], "00", 2);
  // The checksum is the byte sum of the header with its own eight bytes counted as spaces, so they
  // are set to spaces before summing. The sum is then written as six octal digits, a NUL and a
  // space.
  std::memset(&block[148], ' ', 8);
  unsigned sum = 0;
  for (const char c : block) sum += static_cast<unsigned char>(c);
  std::snprintf(&block[148], 8, "%06o", sum);
  block[155] = ' ';
  return block;
}

// A pax record's leading length counts its own digits. For key "path" and value "a" the body "
// path=a\n" is 8 bytes, so 9 is tried first and fits: "9 path=a\n". A 9-byte body fails at 10 (2 +
// 9 = 11) and settles on 11.
inline std::string PaxRecord(std::string_view key, std::string_view value) {
  const std::string body = " " + std::string(key) + "=" + std::string(value) + "\n";
  std::size_t length = body.size() + 1;
  while (std::to_string(length).size() + body.size() != length) ++length;
  return std::to_string(length) + body;
}

}  // namespace tar_detail

inline std::string TarBytes(const std::vector<TarEntry>& entries) {
  using namespace tar_detail;
  std::string tar;
  for (const TarEntry& entry : entries) {
    std::string name = entry.path;
    // With paxPath the real path travels in an 'x' extended header before the member, and the
    // member's own header carries only a placeholder name. Otherwise a path over 100 bytes gets a
    // GNU 'L' long-name member holding the full name and a NUL, and the header keeps its first 100
    // bytes.
    if (entry.paxPath) {
      const std::string record = PaxRecord("path", entry.path);
      tar += Header("PaxHeaders/x", 'x', record.size(), {}, 0644) + Padded(record);
      name = "pax-placeholder";
    } else if (name.size() > 100) {
      tar += Header("././@LongLink", 'L', name.size() + 1, {}, 0644) + Padded(name + '\0');
      name.resize(100);
    }
    tar += Header(name, entry.type, entry.data.size(), entry.link, entry.mode) + Padded(entry.data);
  }
  // Two zero blocks (1024 bytes) end the archive.
  return tar + std::string(1024, '\0');
}

inline std::string Gzipped(std::string_view bytes) {
  z_stream stream{};
  // Window bits 15 + 16 make zlib write a gzip wrapper rather than a raw zlib stream. deflateBound
  // sizes the output so that one Z_FINISH call can hold the whole result, and total_out then trims
  // it.
  deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

inline std::string Xzed(std::string_view bytes) {
  // The stream buffer bound is the largest .xz output for this input, so the single-call encoder
  // at preset 6 with a CRC64 check fits in out; written then trims it.
  std::string out(lzma_stream_buffer_bound(bytes.size()), '\0');
  std::size_t written = 0;
  lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                          bytes.size(), reinterpret_cast<std::uint8_t*>(out.data()), &written, out.size());
  out.resize(written);
  return out;
}

inline void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  // The temporary stream truncates an existing file, and it is flushed and closed at the end of
  // the statement.
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Reads the whole file in binary; a file that cannot be opened gives an empty string.
inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace harkwell::test
