// The fallback protection of a secret where no Secret Service answers:
// AES-256-GCM under a random per-user key kept in a mode-0600 file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace harkwell {

class EncryptedFileSecretStore {
 public:
  static constexpr std::string_view kPrefix = "encrypted:v1:";

  // `keyFile` is created (mode 0600) at the first Encrypt when missing.
  explicit EncryptedFileSecretStore(std::filesystem::path keyFile);

  // kPrefix + base64(nonce | ciphertext | tag), or nothing when no key file
  // could be read or created.
  std::optional<std::string> Encrypt(std::string_view secret);
  // Nothing when the text is damaged, was changed, or belongs to another key.
  std::optional<std::string> Decrypt(std::string_view storedText) const;

  const std::filesystem::path& KeyFile() const { return keyFile_; }

 private:
  std::filesystem::path keyFile_;
};

}  // namespace harkwell
