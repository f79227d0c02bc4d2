// Where the three directories are: base URLs (scheme, host, optional port)
// read from the Services section of the settings file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "radio/url_text.h"

namespace harkwell {

struct Settings;

struct RadioServices {
  // Radio Browser mirrors: each search tries them in a fresh random order and
  // goes on to the next when one fails, so one dead mirror costs nothing.
  std::vector<std::string> radioBrowserServers;
  std::string tuneInBase;
  std::string iHeartBase;
};

RadioServices RadioServicesFrom(const Settings& settings);

// A base URL as requests are built on it: trimmed and without a trailing '/';
// empty unless it starts with "http://" or "https://" (any letter case).
std::string NormalizeServiceBase(std::string_view base);

// The comma-separated list of the setting, each entry normalized, empty and
// unusable entries dropped, repeats kept once.
std::vector<std::string> SplitServerList(std::string_view list);

// `servers` shuffled with a random generator seeded from the system.
std::vector<std::string> InRandomOrder(std::vector<std::string> servers);

}  // namespace harkwell
