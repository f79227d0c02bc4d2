// The file types the program offers to open for the desktop: its extensions
// and the MIME types shared-mime-info gives them. Only audio, video and
// playlist types are named: ".mod" and ".ts" also name an object file and a
// translation file, which are not the program's to claim.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace harkwell {

struct MediaFileType {
  std::string_view extension;                   // with its dot, lower case
  std::vector<std::string_view> mimeTypes;      // empty: shared-mime-info names none
};

// The 49 extensions of the registration list, in their order.
std::span<const MediaFileType> MediaFileTypes();
// The types of `extension` (compared without regard to case); empty when it
// is not in the list or has no type.
std::vector<std::string_view> MimeTypesOfExtension(std::string_view extension);
// Every type of the list once, in the order of first appearance.
std::vector<std::string_view> AllMediaMimeTypes();

}  // namespace harkwell
