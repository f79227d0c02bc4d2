// Hand-built ID3v2 tags for the reader tests: frames with the size form of
// their version, an optional extended header, and a tag size that may lie.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace harkwell::test {

inline std::string Synchsafe(std::uint32_t value) {
  return {static_cast<char>((value >> 21) & 0x7F), static_cast<char>((value >> 14) & 0x7F),
          static_cast<char>((value >> 7) & 0x7F), static_cast<char>(value & 0x7F)};
}

inline std::string BigEndian(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}

inline std::string Frame(int version, const std::string& id, const std::string& body) {
  auto size = static_cast<std::uint32_t>(body.size());
  return id + (version >= 4 ? Synchsafe(size) : BigEndian(size)) + std::string(2, '\0') + body;
}

struct TagShape {
  TagShape(int versionNumber, std::string extendedHeaderBytes = {}, std::optional<std::uint32_t> statedSize = {})
      : version(versionNumber), extendedHeader(std::move(extendedHeaderBytes)), sizeBytes(statedSize) {}
  int version;
  std::string extendedHeader;             // bytes placed after the header, flag 0x40 set when not empty
  std::optional<std::uint32_t> sizeBytes;  // the stated tag size; the true size when absent
};

inline std::string Tag(const TagShape& shape, const std::vector<std::string>& frames) {
  std::string body = shape.extendedHeader;
  for (const std::string& frame : frames) body += frame;
  std::string tag = "ID3";
  tag += static_cast<char>(shape.version);
  tag += '\0';
  tag += static_cast<char>(shape.extendedHeader.empty() ? 0 : 0x40);
  tag += Synchsafe(shape.sizeBytes.value_or(static_cast<std::uint32_t>(body.size())));
  return tag + body;
}

inline std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes += static_cast<char>(value);
  return bytes;
}

}  // namespace harkwell::test
