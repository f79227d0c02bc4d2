// Secrets kept by the desktop's Secret Service (GNOME Keyring, KWallet) through
// libsecret. Every call has a bounded wait: a missing bus or a service that
// never answers makes it fail, never hang.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace harkwell {

class SecretServiceStore {
 public:
  explicit SecretServiceStore(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

  // Stores `secret` under `id` in the default collection.
  bool Store(const std::string& id, const std::string& label, const std::string& secret);
  // The secret stored under `id`; nothing when it is missing or unreachable.
  std::optional<std::string> Lookup(const std::string& id);
  void Clear(const std::string& id);
  // False once a call ran out of time: later calls then fail at once instead
  // of waiting again.
  bool Responsive() const { return responsive_->load(); }

 private:
  std::chrono::milliseconds timeout_;
  std::shared_ptr<std::atomic<bool>> responsive_;
};

}  // namespace harkwell
