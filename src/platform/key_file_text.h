// A freedesktop key file (a desktop entry, mimeapps.list, the MIME cache)
// edited the way a person would edit it: the lines that are not changed,
// comments and other programs' groups among them, stay exactly as they were.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harkwell {

class KeyFileText {
 public:
  KeyFileText() = default;
  explicit KeyFileText(std::string_view text);

  // The text, each line ended by a newline.
  std::string Text() const;
  bool HasGroup(std::string_view group) const;
  // The value of `key` in `group` (the first one when a key is repeated).
  std::optional<std::string> Get(std::string_view group, std::string_view key) const;
  // The keys of `group` in their order.
  std::vector<std::string> Keys(std::string_view group) const;
  // Replaces the key's line, or adds it after the group's last key; a missing
  // group is added at the end.
  void Set(std::string_view group, std::string_view key, std::string_view value);
  // Removes every line of `key` in `group`.
  void Remove(std::string_view group, std::string_view key);

 private:
  // The range of lines [first, end) of a group's body, after its header.
  struct GroupLines {
    std::size_t first = 0;
    std::size_t end = 0;
  };
  std::optional<GroupLines> FindGroup(std::string_view group) const;

  std::vector<std::string> lines_;
};

// "a;b;c;" as a list; empty items are dropped.
std::vector<std::string> SplitKeyFileList(std::string_view value);
// The list written back, each item followed by ";".
std::string JoinKeyFileList(const std::vector<std::string>& items);

}  // namespace harkwell
