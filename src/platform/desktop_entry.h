// The program's desktop entry: what menus list and what file managers start.
// The package installs it with the program found on $PATH; registering the
// file types writes it for the user with the absolute path of this copy.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace harkwell {

// "harkwell.desktop": the entry's file name and its desktop id.
inline constexpr std::string_view kDesktopEntryName = "harkwell.desktop";
// "harkwell": the icon's name in the icon theme.
inline constexpr std::string_view kIconName = "harkwell";

// Whether `path` can stand in an Exec= line as it is: no blank, quote, shell
// or field-code character (non-ASCII letters are fine).
bool IsPlainExecPath(std::string_view path);
// `program` as the program of an Exec= line: as it is when plain, else quoted
// and escaped the way the desktop entry rules say.
std::string ExecProgramField(const std::filesystem::path& program);
// The whole entry. `execProgram` is already an Exec= program field; the entry
// opens files with "%F". Without MIME types it offers to open nothing.
std::string DesktopEntryText(std::string_view execProgram, bool withMimeTypes);

}  // namespace harkwell
