// Reading the settings file's bytes without ever blocking or guessing: what
// kind of thing the name refers to, whether it could be read, and its text as
// UTF-8 (a file the Windows profile functions wrote in UTF-16 is converted).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace harkwell {

enum class SettingsReadResult {
  Read,        // the file's text is in `text`
  Missing,     // nothing of that name (or its folder is missing): a new file
  Unreadable,  // something exists but could not be read: a FIFO, a folder,
               // no permission, an I/O error
  Unparsable,  // read, but not text the program can understand
};

struct SettingsText {
  SettingsReadResult result = SettingsReadResult::Missing;
  std::string text;            // UTF-8 (or the file's own bytes when they were not UTF-16)
  bool convertedFromUtf16 = false;
};

// Only a regular file (or a link to one) is opened, without blocking, so a
// FIFO or device under the settings name can never stall the caller.
SettingsText ReadSettingsText(const std::filesystem::path& path);

// The UTF-8 form of UTF-16 text that starts with its byte-order mark (which is
// dropped); nothing when the bytes are not whole, well-paired UTF-16 units.
std::optional<std::string> Utf16WithBomToUtf8(std::string_view bytes);

// True when `bytes` start with a UTF-16 byte-order mark of either order.
bool HasUtf16Bom(std::string_view bytes);

}  // namespace harkwell
