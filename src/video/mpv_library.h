// libmpv, loaded at run time. The program is not linked against it, so it
// starts and plays audio on a machine without it; the first video asks for
// it, every attempt is written to the log, and the reason of the last failure
// is kept for the open error. Only mpv's public client header is used, for
// its types and prototypes.
#pragma once

#include <mpv/client.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "settings/environment.h"

namespace harkwell {

// The client functions the player calls, resolved by name.
struct MpvApi {
  decltype(&::mpv_client_api_version) client_api_version = nullptr;
  decltype(&::mpv_create) create = nullptr;
  decltype(&::mpv_initialize) initialize = nullptr;
  decltype(&::mpv_destroy) destroy = nullptr;
  decltype(&::mpv_terminate_destroy) terminate_destroy = nullptr;
  decltype(&::mpv_set_option) set_option = nullptr;
  decltype(&::mpv_set_option_string) set_option_string = nullptr;
  decltype(&::mpv_command) command = nullptr;
  decltype(&::mpv_command_async) command_async = nullptr;
  decltype(&::mpv_command_string) command_string = nullptr;
  decltype(&::mpv_set_property) set_property = nullptr;
  decltype(&::mpv_set_property_string) set_property_string = nullptr;
  decltype(&::mpv_get_property) get_property = nullptr;
  decltype(&::mpv_get_property_string) get_property_string = nullptr;
  decltype(&::mpv_observe_property) observe_property = nullptr;
  decltype(&::mpv_wait_event) wait_event = nullptr;
  decltype(&::mpv_set_wakeup_callback) set_wakeup_callback = nullptr;
  decltype(&::mpv_request_log_messages) request_log_messages = nullptr;
  decltype(&::mpv_free) free = nullptr;
  decltype(&::mpv_free_node_contents) free_node_contents = nullptr;
  decltype(&::mpv_error_string) error_string = nullptr;
};

class MpvLibrary {
 public:
  // Tries each name in the folder "lib" beside the executable, then each
  // through the system's library search; a name with a "/" is a path and is
  // tried as it is. Null when nothing loaded or a function is missing, with
  // the reason in `detail`.
  static std::unique_ptr<MpvLibrary> Load(const std::filesystem::path& executableDirectory,
                                          const std::vector<std::string>& names, std::string& detail);

  // The library stays mapped for the life of the process: threads it
  // started (audio servers, GPU drivers) may outlive the last player.
  ~MpvLibrary() = default;
  MpvLibrary(const MpvLibrary&) = delete;
  MpvLibrary& operator=(const MpvLibrary&) = delete;

  const MpvApi& Api() const { return api_; }
  const std::string& Path() const { return path_; }

 private:
  MpvLibrary(std::string path, const MpvApi& api) : path_(std::move(path)), api_(api) {}

  std::string path_;
  MpvApi api_;
};

// The names to try: HARKWELL_LIBMPV alone when it is set (a test, or a
// library of one's own), else libmpv.so.2 and then libmpv.so.1.
std::vector<std::string> MpvLibraryNames(const EnvironmentLookup& environment);

}  // namespace harkwell
