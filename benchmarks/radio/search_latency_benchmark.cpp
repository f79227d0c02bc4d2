// From the directory server's last byte to "Found N stations" spoken: a Radio
// Browser search through the dialog's controller, the program's HTTP client on
// a worker thread, the answer (100 real stations) parsed there, the result
// posted to a UI thread that waits on its queue as the program's event loop
// does. Budget: under 50 ms median. Reference in the same run: the bare HTTP
// client's return after the same last byte.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/player_control.h"
#include "net/http_client.h"
#include "radio/program_fetch.h"
#include "radio/radio_controller.h"

namespace {

using Clock = std::chrono::steady_clock;
// Printed with the result, which reads "within" only when the median is below this value.
constexpr double kBudgetMs = 50.0;
// Used when no run count is given on the command line.
constexpr int kDefaultRuns = 40;

// Parsing with exceptions turned off means a missing or broken file gives a discarded value, which
// fails is_array. Both that and a list shorter than 100 yield an empty string, which main reports
// as a missing answer.
std::string HundredStations() {
  std::ifstream in(std::string(HARKWELL_DIRECTORY_ANSWERS) + "/radiobrowser4j__stations_byname_pop_p0.body.json",
                   std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  nlohmann::json all = nlohmann::json::parse(text.str(), nullptr, false);
  if (!all.is_array() || all.size() < 100) return {};
  all.erase(all.begin() + 100, all.end());
  return all.dump();
}

// Answers every request with `body` and notes when its last byte was sent.
class OneAnswerServer {
 public:
  // The zeroed address has port 0, so the system picks a free port, and getsockname reads it back
  // into port_. The serving thread starts last, after port_ is set.
  explicit OneAnswerServer(std::string body) : body_(std::move(body)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 8);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  // stopping_ is set first, then shutdown makes a blocked accept fail, so Serve returns and join
  // can finish.
  ~OneAnswerServer() {
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The time is stored as a raw tick count so it can sit in an atomic shared with the serving
  // thread, and it is rebuilt into a time point here.
  Clock::time_point LastByte() const { return Clock::time_point(Clock::duration(lastByte_.load())); }

 private:
  // One request per connection: it reads until the blank line that ends the head, answers a
  // countries request with an empty array and every other request with body_, then closes the
  // connection.
  void Serve() {
    while (!stopping_) {
      const int client = accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      std::string head;
      char buffer[4096];
      while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        head.append(buffer, static_cast<std::size_t>(got));
      }
      const bool countries = head.find("/json/countries") != std::string::npos;
      const std::string& body = countries ? kNoCountries : body_;
      const std::string response = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                   std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
      std::size_t sent = 0;
      while (sent < response.size()) {
        const ssize_t wrote = send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
        if (wrote <= 0) break;
        sent += static_cast<std::size_t>(wrote);
      }
      // Only station answers stamp the time, taken after the last send returns, so the countries
      // load done by Open never counts as a last byte.
      if (!countries) lastByte_ = Clock::now().time_since_epoch().count();
      close(client);
    }
  }

  inline static const std::string kNoCountries = "[]";
  std::string body_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_ = false;
  std::atomic<Clock::rep> lastByte_{0};
  std::thread thread_;
};

// The UI thread's queue: sleeps until something is posted, as an event loop does.
class EventLoop {
 public:
  // The lock is released before the notify, so the woken thread can take it right away.
  void Post(std::function<void()> task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
  }
  // The wait times out after 100 ms, so `done` is checked again even when nothing was posted. The
  // queue is swapped out and its tasks run outside the lock, so a task may Post without
  // deadlocking.
  void RunUntil(const std::function<bool()>& done) {
    while (!done()) {
      std::unique_lock lock(mutex_);
      wake_.wait_for(lock, std::chrono::milliseconds(100), [&] { return !tasks_.empty(); });
      std::deque<std::function<void()>> pending;
      pending.swap(tasks_);
      lock.unlock();
      for (auto& task : pending) task();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
};

// A player that does nothing and always reports stopped, so the controller can run searches
// without any audio.
class SilentPlayer : public harkwell::PlayerControl {
 public:
  void ReplaceQueue(std::vector<std::string>, int) override {}
  void PlayEntry(int, bool) override {}
  void SeekTo(double) override {}
  double PositionSeconds() override { return 0; }
  harkwell::PlaybackStatus Status() override { return harkwell::PlaybackStatus::kStopped; }
  harkwell::NowPlayingInfo NowPlaying() override { return {}; }
};

// For even counts it averages the two middle values; with 40 runs that is the mean of the
// twentieth and twenty-first smallest.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double MsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is not a number, and max raises that to 1, so at least one run
  // always takes place.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRuns;
#ifndef NDEBUG
  std::printf("note: a debug build (no NDEBUG): configure with -DCMAKE_BUILD_TYPE=Release for the budget\n");
#endif
  // Proxy variables are removed so that, if the HTTP client honours them, requests still go
  // straight to the loopback server.
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(name);
  const std::string body = HundredStations();
  if (body.empty()) {
    std::fprintf(stderr, "the recorded answer is missing\n");
    return 1;
  }
  OneAnswerServer server(body);
  EventLoop loop;
  SilentPlayer player;
  std::string found;
  Clock::time_point spokenAt;
  // Tasks the controller posts go into `loop`, the services point at the local server, and the
  // speech callback records the moment and the text of any line starting with "Found".
  harkwell::RadioController controller{{player, harkwell::ProgramFetcher(),
                                        [&](std::function<void()> task) { loop.Post(std::move(task)); },
                                        [&] { return harkwell::RadioServices{{server.Base()}, "", ""}; },
                                        [&](std::string_view text, bool) {
                                          if (text.starts_with("Found")) {
                                            spokenAt = Clock::now();
                                            found = std::string(text);
                                          }
                                        }}};
  // The countries request made by Open finishes before the timed searches start.
  controller.Open({});
  loop.RunUntil([&] { return !controller.CountriesLoading(); });

  std::vector<double> searchMs;
  std::vector<double> fetchMs;
  for (int run = 0; run < runs; ++run) {
    // Clearing `found` makes RunUntil wait for this run's announcement rather than the previous
    // one.
    found.clear();
    controller.Search(harkwell::StationSource::kRadioBrowser, "pop", "");
    loop.RunUntil([&] { return !found.empty(); });
    searchMs.push_back(MsBetween(server.LastByte(), spokenAt));

    // The reference request goes to the same server for a station answer, so it also stamps
    // LastByte.
    harkwell::net::HttpRequest request;
    request.url = server.Base() + "/json/stations/search?limit=100&hidebroken=true&name=pop";
    const harkwell::net::HttpResponse response = harkwell::net::Fetch(request);
    const Clock::time_point returned = Clock::now();
    if (!response.Succeeded()) return 1;
    fetchMs.push_back(MsBetween(server.LastByte(), returned));
  }
  controller.Close();
  std::printf("%s, %d runs, answer %zu bytes\n", found.c_str(), runs, body.size());
  // max_element always has an element here, because `runs` is at least 1.
  std::printf("server's last byte to \"Found N stations\" spoken: median %6.2f ms  worst %6.2f ms  (budget %.0f ms: %s)\n",
              Median(searchMs), *std::max_element(searchMs.begin(), searchMs.end()), kBudgetMs,
              Median(searchMs) < kBudgetMs ? "within" : "OVER BUDGET");
  std::printf("reference, server's last byte to the bare client's return: median %6.2f ms  worst %6.2f ms\n",
              Median(fetchMs), *std::max_element(fetchMs.begin(), fetchMs.end()));
  return 0;
}
