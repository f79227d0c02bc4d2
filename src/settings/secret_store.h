// Keeping a secret (the video-search API key) out of the settings file in
// clear: the file holds a protected text that only this user can turn back
// into the secret. The Linux implementation lives in platform/.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace harkwell {

class SecretStore {
 public:
  virtual ~SecretStore() = default;

  // The text to store in place of `secret`, or nothing when the secret could
  // not be protected at all. `previousStoredText` is what the file held so
  // far, so an implementation can reuse the place it names.
  virtual std::optional<std::string> Protect(std::string_view secret, std::string_view previousStoredText) = 0;
  // Whether `storedText` has one of this store's protected forms (as opposed
  // to a key typed into the file by hand).
  virtual bool IsProtected(std::string_view storedText) const = 0;
  // The secret behind a protected text, or nothing when it cannot be had
  // (secret removed, store unreachable, text damaged or tampered with).
  virtual std::optional<std::string> Unprotect(std::string_view storedText) = 0;
  // Drops whatever a protected text keeps outside the file. Best effort.
  virtual void Forget(std::string_view storedText) = 0;
};

}  // namespace harkwell
