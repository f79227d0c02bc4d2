// The settings file as an in-memory INI document with the semantics of the
// classic profile functions: case-insensitive names, first occurrence wins,
// everything the program does not touch kept byte for byte.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/settings_text.h"

namespace harkwell {

class IniFile {
 public:
  using Entries = std::vector<std::pair<std::string, std::string>>;

  IniFile() = default;
  // Reads `path`. A missing file gives an empty document that is saved to
  // `path`. A file that exists but cannot be read or understood gives an
  // empty document too, and is never written over (KeepsFile). UTF-16 text
  // with a byte-order mark is read converted and saved back as UTF-8.
  static IniFile Load(const std::filesystem::path& path);
  // Parses a document from text (tests, and callers that read elsewhere).
  static IniFile Parse(std::string_view text, std::filesystem::path path = {});

  const std::filesystem::path& Path() const { return path_; }
  // How Load found the file.
  SettingsReadResult LoadResult() const { return loadResult_; }
  // True when the file on disk is kept as it stands: Save() refuses to
  // replace it (another path given to Save is still written).
  bool KeepsFile() const {
    return loadResult_ == SettingsReadResult::Unreadable || loadResult_ == SettingsReadResult::Unparsable;
  }

  // The leading decimal number of the value; a missing, empty or non-numeric
  // value gives `defaultValue`, a negative one 0, an oversized one INT_MAX.
  int GetInt(std::string_view section, std::string_view key, int defaultValue) const;
  // The value as read into a buffer of `bufferChars` characters: at most
  // bufferChars - 1 characters, cut at a NUL byte, invalid UTF-8 bytes shown as
  // U+FFFD, one pair of matching surrounding quotes removed.
  std::string GetString(std::string_view section, std::string_view key,
                        std::string_view defaultValue, std::size_t bufferChars) const;
  // A raw value as GetString would return it.
  static std::string ValueAsText(std::string_view rawValue, std::size_t bufferChars);
  // The raw value of the first matching key, or nothing when it is missing.
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  bool HasSection(std::string_view section) const;
  // Every key of the first matching section in file order (a repeated key
  // only once, with its first value).
  Entries SectionEntries(std::string_view section) const;
  std::vector<std::string> SectionNames() const;

  // Replaces the value of the first matching key in place, or appends the key
  // to the section (the section is created at the end when missing). Refuses
  // (false) names or values that would break the line structure.
  bool SetString(std::string_view section, std::string_view key, std::string_view value);
  // Removes every key of the first matching section; the header, comments
  // and blank lines stay.
  void ClearSection(std::string_view section);
  // ClearSection followed by appending `entries` in order, in one pass.
  bool ReplaceSection(std::string_view section, const Entries& entries);
  // Removes the first matching section with its header and all its lines.
  void RemoveSection(std::string_view section);
  void RemoveKey(std::string_view section, std::string_view key);

  // Writes the document to Path() atomically (temporary file in the same
  // folder, fsync, rename). Returns false on any failure, leaving the old file
  // as it was, and when the file is kept (KeepsFile); never throws. Nothing
  // is written when nothing changed.
  bool Save();
  bool Save(const std::filesystem::path& path);
  std::string Serialize() const;
  bool HasChanges() const { return dirty_; }
  // The text was handed to another writer (the settings store's own thread).
  void MarkSaved() { dirty_ = false; }

 private:
  enum class LineKind { Other, Section, Key };
  struct Line {
    std::string text;  // the line as it stands, without its line end
    bool endsWithCr = false;
    LineKind kind = LineKind::Other;
    std::string name;        // section or key name, trimmed
    std::size_t valueStart = 0;  // key lines: where the trimmed value starts
    std::size_t valueLength = 0;
  };
  struct SectionRange {
    std::size_t header;  // index of the header line
    std::size_t end;     // one past the last line of the section
  };

  static Line ParseLine(std::string text);
  Line MakeKeyLine(std::string_view key, std::string_view value) const;
  // Indexes of the section header lines; a file of a million lines is then
  // searched by its sections, not line by line.
  const std::vector<std::size_t>& SectionHeaders() const;
  void LinesMoved() { headersCurrent_ = false; }
  std::optional<SectionRange> FindSection(std::string_view section) const;
  std::optional<std::size_t> FindKey(const SectionRange& range, std::string_view key) const;
  std::size_t InsertionPoint(const SectionRange& range) const;
  SectionRange AppendSection(std::string_view section);

  std::filesystem::path path_;
  std::vector<Line> lines_;
  SettingsReadResult loadResult_ = SettingsReadResult::Missing;
  bool hasBom_ = false;
  bool crlf_ = false;
  bool dirty_ = false;
  mutable std::vector<std::size_t> sectionHeaders_;
  mutable bool headersCurrent_ = false;
};

}  // namespace harkwell
