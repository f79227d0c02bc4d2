// Making this program the one that opens audio, video and playlist files from
// the desktop, for the current user, and undoing it. The XDG way: a desktop
// entry in $XDG_DATA_HOME/applications/harkwell.desktop naming the types, and
// this program first among the defaults of each type in the
// [Default Applications] group of $XDG_CONFIG_HOME/mimeapps.list, which is
// edited as a key file (other groups, lines and comments kept). Failures are
// silent to the user and logged.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "settings/environment.h"

namespace harkwell {

struct FileTypePlaces {
  std::filesystem::path dataHome;    // $XDG_DATA_HOME (default ~/.local/share)
  std::filesystem::path configHome;  // $XDG_CONFIG_HOME (default ~/.config)
  std::vector<std::filesystem::path> dataDirs;  // $XDG_DATA_DIRS (default /usr/local/share:/usr/share)
  std::filesystem::path program;     // the program the desktop starts (the launcher)
  std::filesystem::path iconTheme;   // the "hicolor" folder with the program's icons; empty: none
};

// The places of the user named by `environment`, for `program`.
FileTypePlaces FileTypePlacesFor(const EnvironmentLookup& environment, const std::filesystem::path& program);
// The places of this process and its own launcher.
FileTypePlaces CurrentFileTypePlaces();

// True when each MIME type of `extension` names this program first among the
// user's defaults and the program's entry is there. An extension without a
// type (".cda") is never registered.
bool IsRegisteredExtension(const FileTypePlaces& places, std::string_view extension);
// Writes what is missing or out of date: the entry (its Exec= follows the
// program when it moved), the icons, the defaults of the types not yet
// registered, and an existing user MIME cache. Nothing is written when all is
// as it should be, so it also serves as the start-up repair. False when a
// file could not be written.
bool RegisterAllFileTypes(const FileTypePlaces& places);
// Gives each type the default it had without this program: its name leaves
// the defaults (what the user chose before stays), its entry stops naming
// types (or goes, when an installed entry of the same name takes its place),
// and the user MIME cache forgets it.
bool UnregisterAllFileTypes(const FileTypePlaces& places);

// The same for this process, as the Options dialog and start-up call them.
bool RegisterAllFileTypes();
bool UnregisterAllFileTypes();

}  // namespace harkwell
