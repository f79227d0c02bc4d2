// The secret store of the Linux program: the Secret Service when one answers,
// otherwise a value encrypted under a per-user key file in the data folder.
#pragma once

#include <chrono>
#include <filesystem>

#include "platform/secret_store_encrypted_file.h"
#include "platform/secret_store_secret_service.h"
#include "settings/secret_store.h"

namespace harkwell {

class LinuxSecretStore : public SecretStore {
 public:
  static constexpr std::string_view kSecretServicePrefix = "secret-service:";
  static constexpr const char* kKeyFileName = "Harkwell.key";

  explicit LinuxSecretStore(const std::filesystem::path& dataFolder,
                            std::chrono::milliseconds secretServiceTimeout = std::chrono::milliseconds(3000));

  std::optional<std::string> Protect(std::string_view secret, std::string_view previousStoredText) override;
  bool IsProtected(std::string_view storedText) const override;
  std::optional<std::string> Unprotect(std::string_view storedText) override;
  void Forget(std::string_view storedText) override;

 private:
  SecretServiceStore secretService_;
  EncryptedFileSecretStore encryptedFile_;
};

}  // namespace harkwell
