// Reading Radio Browser answers: a real 100-station search answer (the first
// 100 stations of a recorded answer) under 2 ms, and a generated list of 50,000
// stations (about 40 MB, the size of the service's whole list) under 1 s and
// under 3x its size in memory. Beside each: nlohmann-json building the whole
// document of the same text, the obvious way to read it.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <new>
#include <string>

#include <nlohmann/json.hpp>

#include "radio/radio_browser_answers.h"

// Every heap allocation of the process counted, to find the peak of a parse.
namespace {
std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

void* Counted(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  const std::size_t now = liveBytes.fetch_add(malloc_usable_size(block)) + malloc_usable_size(block);
  std::size_t peak = peakBytes.load();
  while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
  }
  return block;
}

void Uncounted(void* block) noexcept {
  if (block == nullptr) return;
  liveBytes.fetch_sub(malloc_usable_size(block));
  std::free(block);
}
}  // namespace

void* operator new(std::size_t size) { return Counted(size); }
void* operator new[](std::size_t size) { return Counted(size); }
void operator delete(void* block) noexcept { Uncounted(block); }
void operator delete[](void* block) noexcept { Uncounted(block); }
void operator delete(void* block, std::size_t) noexcept { Uncounted(block); }
void operator delete[](void* block, std::size_t) noexcept { Uncounted(block); }

namespace {

using Json = nlohmann::json;

std::string Recorded(const char* name) {
  std::ifstream in(std::string(HARKWELL_DIRECTORY_ANSWERS) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first 100 stations of a recorded 128-station search answer.
const std::string& HundredStations() {
  static const std::string text = [] {
    Json all = Json::parse(Recorded("radiobrowser4j__stations_byname_pop_p0.body.json"));
    all.erase(all.begin() + 100, all.end());
    return all.dump();
  }();
  return text;
}

// 50,000 records with the service's full set of keys; names, URLs and
// countries taken in turn from a recorded answer (escapes, non-ASCII text).
const std::string& FullList() {
  static const std::string text = [] {
    const Json recorded = Json::parse(Recorded("radiobrowser4j__stations_search_DE_Hamburg.body.json"));
    Json list = Json::array();
    for (int index = 0; index < 50000; ++index) {
      const Json& source = recorded[static_cast<std::size_t>(index) % recorded.size()];
      const std::string uuid = "96" + std::to_string(1000000 + index) + "-0601-11e8-ae97-52543be04c81";
      Json station = {{"changeuuid", uuid}, {"stationuuid", uuid}, {"serveruuid", nullptr},
                      {"name", source["name"].get<std::string>() + " " + std::to_string(index)},
                      {"url", source["url"]}, {"url_resolved", source["url_resolved"]},
                      {"homepage", "https://station" + std::to_string(index) + ".example.org/"},
                      {"favicon", ""}, {"tags", "pop,rock,news"}, {"country", source["country"]},
                      {"countrycode", source["countrycode"]}, {"iso_3166_2", nullptr}, {"state", source["state"]},
                      {"language", source["language"]}, {"languagecodes", source["languagecodes"]},
                      {"votes", index % 977}, {"lastchangetime", "2025-04-27 15:17:03"},
                      {"lastchangetime_iso8601", "2025-04-27T15:17:03Z"}, {"codec", source["codec"]},
                      {"bitrate", source["bitrate"]}, {"hls", 0}, {"lastcheckok", 1},
                      {"lastchecktime", "2025-04-27 10:45:02"}, {"lastchecktime_iso8601", "2025-04-27T10:45:02Z"},
                      {"lastcheckoktime", "2025-04-27 10:45:02"},
                      {"lastcheckoktime_iso8601", "2025-04-27T10:45:02Z"},
                      {"clicktimestamp", "2025-04-27 19:40:48"}, {"clicktimestamp_iso8601", "2025-04-27T19:40:48Z"},
                      {"clickcount", index % 5000}, {"clicktrend", index % 7 - 3}, {"ssl_error", 0},
                      {"geo_lat", nullptr}, {"geo_long", nullptr}, {"has_extended_info", false}};
      list.push_back(std::move(station));
    }
    return list.dump();
  }();
  return text;
}

// Runs `parse` once per iteration and reports the peak of heap memory it
// added, against the size of the text.
template <typename Parse>
void Measure(benchmark::State& state, const std::string& text, Parse parse) {
  std::size_t peakAdded = 0;
  std::size_t results = 0;
  for (auto _ : state) {
    const std::size_t before = liveBytes.load();
    peakBytes.store(before);
    results = parse(text);
    peakAdded = std::max(peakAdded, peakBytes.load() - before);
  }
  state.counters["stations"] = static_cast<double>(results);
  state.counters["text_MB"] = static_cast<double>(text.size()) / 1e6;
  state.counters["peak_MB"] = static_cast<double>(peakAdded) / 1e6;
  state.counters["peak_x_size"] = static_cast<double>(peakAdded) / static_cast<double>(text.size());
}

std::size_t ParseResults(const std::string& text) {
  const harkwell::ParsedStations parsed = harkwell::ParseRadioBrowserStations(text);
  benchmark::DoNotOptimize(parsed.stations.data());
  return parsed.stations.size();
}

std::size_t ParseDocument(const std::string& text) {
  const Json document = Json::parse(text, nullptr, false);
  benchmark::DoNotOptimize(&document);
  return document.size();
}

void HundredStationResults(benchmark::State& state) { Measure(state, HundredStations(), ParseResults); }
void HundredStationDocument(benchmark::State& state) { Measure(state, HundredStations(), ParseDocument); }
void FullListResults(benchmark::State& state) { Measure(state, FullList(), ParseResults); }
void FullListDocument(benchmark::State& state) { Measure(state, FullList(), ParseDocument); }

BENCHMARK(HundredStationResults)->Unit(benchmark::kMillisecond);
BENCHMARK(HundredStationDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(FullListResults)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(FullListDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
