// Secrets kept by the desktop's Secret Service (GNOME Keyring, KWallet) through
// libsecret. Every call has a bounded wait: a missing bus or a service that
// never answers makes it fail, never hang.
#include "platform/secret_store_secret_service.h"

#include <condition_variable>
#include <functional>
#include <libsecret/secret.h>
#include <mutex>
#include <thread>

namespace harkwell {
namespace {

const SecretSchema* Schema() {
  static const SecretSchema schema = [] {
    SecretSchema value{};
    value.name = "org.harkwell.Secret";
    value.flags = SECRET_SCHEMA_NONE;
    value.attributes[0] = {"id", SECRET_SCHEMA_ATTRIBUTE_STRING};
    value.attributes[1] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return value;
  }();
  return &schema;
}

struct Call {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::optional<std::string> result;
  GCancellable* cancellable = g_cancellable_new();
  ~Call() { g_object_unref(cancellable); }
};

// Runs `work` on its own thread (libsecret's blocking calls run their own main
// context there) and waits at most `timeout`. A call that runs out of time is
// cancelled and left to finish by itself; the shared state outlives it.
std::optional<std::string> RunBounded(std::function<std::optional<std::string>(GCancellable*)> work,
                                      std::chrono::milliseconds timeout, std::atomic<bool>& responsive) {
  if (!responsive.load()) return std::nullopt;
  auto call = std::make_shared<Call>();
  std::thread worker([call, work = std::move(work)] {
    auto result = work(call->cancellable);
    const std::lock_guard lock(call->mutex);
    call->result = std::move(result);
    call->done = true;
    call->finished.notify_all();
  });
  std::unique_lock lock(call->mutex);
  if (call->finished.wait_for(lock, timeout, [&] { return call->done; })) {
    lock.unlock();
    worker.join();
    return std::move(call->result);
  }
  lock.unlock();
  responsive.store(false);
  g_cancellable_cancel(call->cancellable);
  worker.detach();
  return std::nullopt;
}

}  // namespace

SecretServiceStore::SecretServiceStore(std::chrono::milliseconds timeout)
    : timeout_(timeout), responsive_(std::make_shared<std::atomic<bool>>(true)) {}

bool SecretServiceStore::Store(const std::string& id, const std::string& label, const std::string& secret) {
  const auto stored = RunBounded(
      [id, label, secret](GCancellable* cancellable) -> std::optional<std::string> {
        GError* error = nullptr;
        const gboolean ok = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                       secret.c_str(), cancellable, &error, "id", id.c_str(),
                                                       static_cast<char*>(nullptr));
        if (error != nullptr) g_error_free(error);
        if (!ok) return std::nullopt;
        return std::string();
      },
      timeout_, *responsive_);
  return stored.has_value();
}

std::optional<std::string> SecretServiceStore::Lookup(const std::string& id) {
  return RunBounded(
      [id](GCancellable* cancellable) -> std::optional<std::string> {
        GError* error = nullptr;
        gchar* secret = secret_password_lookup_sync(Schema(), cancellable, &error, "id", id.c_str(),
                                                    static_cast<char*>(nullptr));
        if (error != nullptr) g_error_free(error);
        if (secret == nullptr) return std::nullopt;
        std::string value(secret);
        secret_password_free(secret);
        return value;
      },
      timeout_, *responsive_);
}

void SecretServiceStore::Clear(const std::string& id) {
  RunBounded(
      [id](GCancellable* cancellable) -> std::optional<std::string> {
        GError* error = nullptr;
        secret_password_clear_sync(Schema(), cancellable, &error, "id", id.c_str(), static_cast<char*>(nullptr));
        if (error != nullptr) g_error_free(error);
        return std::nullopt;
      },
      timeout_, *responsive_);
}

}  // namespace harkwell
