// The secret store of the Linux program: the Secret Service when one answers,
// otherwise a value encrypted under a per-user key file in the data folder.
#include "platform/secret_store_linux.h"

#include <glib.h>

namespace harkwell {
namespace {

constexpr const char* kLabel = "Harkwell API key";

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string NewItemId() {
  gchar* uuid = g_uuid_string_random();
  std::string id(uuid);
  g_free(uuid);
  return id;
}

}  // namespace

LinuxSecretStore::LinuxSecretStore(const std::filesystem::path& dataFolder,
                                   std::chrono::milliseconds secretServiceTimeout)
    : secretService_(secretServiceTimeout), encryptedFile_(dataFolder / kKeyFileName) {}

std::optional<std::string> LinuxSecretStore::Protect(std::string_view secret, std::string_view previousStoredText) {
  // Reusing the item a marker names keeps the keyring free of stale copies.
  const std::string id = StartsWith(previousStoredText, kSecretServicePrefix)
                             ? std::string(previousStoredText.substr(kSecretServicePrefix.size()))
                             : NewItemId();
  if (!id.empty() && secretService_.Store(id, kLabel, std::string(secret))) {
    return std::string(kSecretServicePrefix) + id;
  }
  return encryptedFile_.Encrypt(secret);
}

bool LinuxSecretStore::IsProtected(std::string_view storedText) const {
  return StartsWith(storedText, kSecretServicePrefix) || StartsWith(storedText, EncryptedFileSecretStore::kPrefix);
}

std::optional<std::string> LinuxSecretStore::Unprotect(std::string_view storedText) {
  if (StartsWith(storedText, kSecretServicePrefix)) {
    const std::string id(storedText.substr(kSecretServicePrefix.size()));
    return id.empty() ? std::nullopt : secretService_.Lookup(id);
  }
  return encryptedFile_.Decrypt(storedText);
}

void LinuxSecretStore::Forget(std::string_view storedText) {
  if (StartsWith(storedText, kSecretServicePrefix)) {
    const std::string id(storedText.substr(kSecretServicePrefix.size()));
    if (!id.empty()) secretService_.Clear(id);
  }
}

}  // namespace harkwell
