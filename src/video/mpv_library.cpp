// Loading libmpv: the candidate files in order, each attempt logged, then
// every client function resolved by name.
#include "video/mpv_library.h"

#include <dlfcn.h>

#include <system_error>
#include <type_traits>

#include "support/log.h"

namespace harkwell {
namespace {

// The same tag the video module logs under, so the library's load and the player's later lines sit
// together in the log.
constexpr const char* kLogTag = "MPV";

// Calls `visit` with each exported name and the MpvApi slot it fills, in this fixed order; Load
// resolves them in this order and stops at the first name missing, so an earlier missing name
// hides any later ones.
template <class Visit>
void ForEachFunction(MpvApi& api, Visit&& visit) {
  visit("mpv_client_api_version", api.client_api_version);
  visit("mpv_create", api.create);
  visit("mpv_initialize", api.initialize);
  visit("mpv_destroy", api.destroy);
  visit("mpv_terminate_destroy", api.terminate_destroy);
  visit("mpv_set_option", api.set_option);
  visit("mpv_set_option_string", api.set_option_string);
  visit("mpv_command", api.command);
  visit("mpv_command_async", api.command_async);
  visit("mpv_command_string", api.command_string);
  visit("mpv_set_property", api.set_property);
  visit("mpv_set_property_string", api.set_property_string);
  visit("mpv_get_property", api.get_property);
  visit("mpv_get_property_string", api.get_property_string);
  visit("mpv_observe_property", api.observe_property);
  visit("mpv_wait_event", api.wait_event);
  visit("mpv_set_wakeup_callback", api.set_wakeup_callback);
  visit("mpv_request_log_messages", api.request_log_messages);
  visit("mpv_free", api.free);
  visit("mpv_free_node_contents", api.free_node_contents);
  visit("mpv_error_string", api.error_string);
}

// The text dlerror keeps for the last failed dlopen or dlsym, or "unknown error" when it has none;
// reading it also clears it.
std::string LastLoaderError() {
  const char* error = ::dlerror();
  return error != nullptr ? error : "unknown error";
}

// One attempt; the handle, or null with `detail` telling why.
void* TryOpen(const std::string& target, std::string& detail) {
  LogFormat(kLogTag, "Trying %s", target.c_str());
  // RTLD_NOW binds every symbol of the library now, so unresolved dependencies fail here instead
  // of on a later call; RTLD_LOCAL keeps its symbols out of the global namespace.
  void* handle = ::dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle != nullptr) {
    LogLine(kLogTag, "  -> loaded OK");
    return handle;
  }
  const std::string reason = LastLoaderError();
  detail = "dlopen(\"" + target + "\") failed: " + reason;
  LogFormat(kLogTag, "  -> failed: %s", reason.c_str());
  return nullptr;
}

// The first candidate that loads: beside the executable, then the system's search.
void* OpenFirst(const std::filesystem::path& executableDirectory, const std::vector<std::string>& names,
                std::string& path, std::string& detail) {
  for (const std::string& name : names) {
    // A name holding "/" is a path: the bundled pass skips it and the second pass hands it to
    // dlopen as it stands.
    if (name.find('/') != std::string::npos) continue;
    const std::filesystem::path bundled = executableDirectory / "lib" / name;
    std::error_code error;
    // With no executable directory, or no such file, nothing is opened, but the attempt is still
    // logged and its path kept in `detail`, so the last reason always names a place that was
    // looked at.
    if (executableDirectory.empty() || !std::filesystem::exists(bundled, error)) {
      detail = "File not found: " + bundled.string();
      LogFormat(kLogTag, "Trying %s", bundled.c_str());
      LogLine(kLogTag, "  -> file not present at this path");
      continue;
    }
    if (void* handle = TryOpen(bundled.string(), detail)) {
      path = bundled.string();
      return handle;
    }
  }
  // Second pass, the names in the same order through dlopen's own search, e.g. "libmpv.so.2" then
  // "libmpv.so.1"; each failure overwrites `detail`.
  for (const std::string& name : names) {
    if (void* handle = TryOpen(name, detail)) {
      path = name;
      return handle;
    }
  }
  // `path` is left untouched when nothing loaded.
  return nullptr;
}

}  // namespace

std::unique_ptr<MpvLibrary> MpvLibrary::Load(const std::filesystem::path& executableDirectory,
                                             const std::vector<std::string>& names, std::string& detail) {
  // Cleared first so no reason from an earlier call survives into this one.
  detail.clear();
  std::string path;
  void* handle = OpenFirst(executableDirectory, names, path, detail);
  if (handle == nullptr) {
    // `detail` is still empty only when no attempt ran, as with an empty name list, which then
    // reads "libmpv not found".
    if (detail.empty()) detail = (names.empty() ? std::string("libmpv") : names.front()) + " not found";
    LogFormat(kLogTag, "All load attempts failed. Last error: %s", detail.c_str());
    return nullptr;
  }
  MpvApi api;
  std::string missing;
  ForEachFunction(api, [&](const char* name, auto& slot) {
    // After the first missing function the remaining visits do nothing, so `missing` names that
    // first one.
    if (!missing.empty()) return;
    ::dlerror();
    // dlerror was cleared just above, so the message read on a null result belongs to this lookup.
    void* symbol = ::dlsym(handle, name);
    if (symbol == nullptr) {
      missing = "dlsym(\"" + std::string(name) + "\") failed: " + LastLoaderError();
      return;
    }
    // The slot's own function-pointer type, taken from the reference by decltype, is what the
    // void* is cast to.
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(symbol);
  });
  // A library lacking any function is closed again; Load returns a library only with every slot
  // filled.
  if (!missing.empty()) {
    detail = missing;
    LogLine(kLogTag, detail);
    ::dlclose(handle);
    return nullptr;
  }
  detail.clear();
  // The version holds the major number above bit 16 and the minor in the low 16 bits; e.g.
  // 0x00020001 logs as 2.1.
  const unsigned long version = api.client_api_version();
  LogFormat(kLogTag, "Using %s, client API %lu.%lu", path.c_str(), version >> 16, version & 0xffff);
  // The constructor is private, hence new rather than make_unique.
  return std::unique_ptr<MpvLibrary>(new MpvLibrary(path, api));
}

std::vector<std::string> MpvLibraryNames(const EnvironmentLookup& environment) {
  // A set but empty HARKWELL_LIBMPV counts as unset and falls back to the default list.
  if (std::optional<std::string> chosen = LookUp(environment, "HARKWELL_LIBMPV"); chosen && !chosen->empty()) {
    return {*chosen};
  }
  return {"libmpv.so.2", "libmpv.so.1"};
}

}  // namespace harkwell
