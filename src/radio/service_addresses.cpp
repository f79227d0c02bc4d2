// Reading the directories' addresses from the settings record.
#include "radio/service_addresses.h"

#include <algorithm>
#include <random>

#include "radio/url_text.h"
#include "settings/settings.h"

namespace harkwell {

std::string NormalizeServiceBase(std::string_view base) {
  const std::string trimmed = TrimmedText(base);
  // From here `base` views the local `trimmed`, which must outlive it; the loop below only shrinks
  // the view and copies nothing.
  base = trimmed;
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  if (!IsHttpUrl(base)) return {};
  return std::string(base);
}

std::vector<std::string> SplitServerList(std::string_view list) {
  std::vector<std::string> servers;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    std::string server = NormalizeServiceBase(list.substr(0, comma));
    if (!server.empty() && std::find(servers.begin(), servers.end(), server) == servers.end()) {
      servers.push_back(std::move(server));
    }
    // A last entry without a comma ends the loop here; a trailing comma leaves `list` empty, which
    // ends it too.
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return servers;
}

std::vector<std::string> InRandomOrder(std::vector<std::string> servers) {
  // Seeded once per thread and kept, so successive calls continue one sequence and give different
  // orders without any locking between threads.
  static thread_local std::mt19937 generator{std::random_device{}()};
  std::shuffle(servers.begin(), servers.end(), generator);
  return servers;
}

// An unusable TuneIn or iHeartRadio base comes out empty; IHeartStreams then makes no request.
RadioServices RadioServicesFrom(const Settings& settings) {
  return {SplitServerList(settings.radioBrowserServers), NormalizeServiceBase(settings.tuneInBase),
          NormalizeServiceBase(settings.iHeartBase)};
}

}  // namespace harkwell
