// The SHA-256 of test bytes, through the same file digest the program uses.
#pragma once

#include <string>
#include <string_view>

#include "tar_builder.h"
#include "temporary_folder.h"
#include "update/sha256.h"

namespace harkwell::test {

inline std::string Sha256Of(std::string_view bytes) {
  TemporaryFolder folder("harkwell-sha");
  WriteBytes(folder.Path() / "bytes", bytes);
  return FileSha256(folder.Path() / "bytes").value_or("");
}

}  // namespace harkwell::test
