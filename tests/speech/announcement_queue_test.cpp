// Tests of the announcement queue: joining and interrupt rules, drops while
// disabled or windowless, shutdown, and Speak from many threads.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sstream>
#include <thread>

#include "speech/announcement_queue.h"
#include "speech/speak.h"
#include "speech/fakes.h"

namespace harkwell {
namespace {

using testing::RecordingOutput;
using testing::RecordingPort;

// One queued text and its interrupt flag.
struct Announcement {
  std::string text;
  bool interrupt;
};

// calls is the exact sequence the RecordingOutput is expected to record.
struct JoinCase {
  const char* name;
  std::vector<Announcement> queued;
  std::vector<std::string> calls;
};

// Everything queued before a drain becomes one say, joined with ", ", and the oldest text's flag
// chooses interrupt or queue, with "stop" first when interrupting. For example, {"a",true},
// {"",true}, {"b",true} gives "stop" and then "say(a, , b, interrupt)". An empty text adds no
// separator only when it comes first.
TEST(AnnouncementQueueTest, JoinsEverythingQueuedIntoOneUtterance) {
  const std::vector<JoinCase> cases = {
      {"volume then mute", {{"Volume 50", true}, {"Muted", true}},
       {"stop", "say(Volume 50, Muted, interrupt)"}},
      {"oldest flag wins, polite", {{"a", false}, {"b", true}}, {"say(a, b, queue)"}},
      {"oldest flag wins, interrupting", {{"a", true}, {"b", false}}, {"stop", "say(a, b, interrupt)"}},
      {"empty alone says nothing", {{"", true}}, {}},
      {"only empties say nothing", {{"", true}, {"", false}}, {}},
      {"empty in the middle", {{"a", true}, {"", true}, {"b", true}}, {"stop", "say(a, , b, interrupt)"}},
      {"empty first adds no separator", {{"", false}, {"a", false}}, {"say(a, queue)"}},
      {"empty last leaves a separator", {{"a", false}, {"", false}}, {"say(a, , queue)"}},
      {"UTF-8 passes unchanged", {{"Caf\xC3\xA9 \xE2\x99\xAA", true}}, {"stop", "say(Caf\xC3\xA9 \xE2\x99\xAA, interrupt)"}},
      {"invalid UTF-8 becomes empty", {{"bad \xFF", true}, {"good", true}}, {"stop", "say(good, interrupt)"}},
  };
  // Each case gets a new port, output and queue, so no text or message carries over.
  for (const JoinCase& test : cases) {
    SCOPED_TRACE(test.name);
    RecordingPort port;
    RecordingOutput output;
    AnnouncementQueue queue(output);
    queue.AttachPort(&port);
    queue.Enable();
    for (const Announcement& announcement : test.queued) queue.Speak(announcement.text, announcement.interrupt);
    // Every text posts its own wake-up; the first drain takes them all.
    EXPECT_EQ(port.Messages(), std::vector<int>(test.queued.size(), WM_SPEECH_QUEUED));
    // The queue is drained once per posted message, as a window would handle each
    // WM_SPEECH_QUEUED. Only the first drain speaks; the rest find the queue empty.
    for (std::size_t message = 0; message < test.queued.size(); ++message) queue.Drain();
    EXPECT_EQ(output.calls, test.calls);
  }
}

// A text is dropped when the queue is not enabled or has no port, and no message is posted for it.
// Shutdown discards what is still queued, stops once even when called twice, and later texts post
// nothing.
TEST(AnnouncementQueueTest, DropsTextsWhileDisabledOrWithoutWindow) {
  RecordingPort port;
  RecordingOutput output;
  AnnouncementQueue queue(output);

  queue.AttachPort(&port);
  queue.Speak("before enable", true);
  queue.AttachPort(nullptr);
  queue.Enable();
  queue.Speak("before the window", true);
  EXPECT_TRUE(port.Messages().empty());
  queue.Drain();
  EXPECT_TRUE(output.calls.empty());

  queue.AttachPort(&port);
  queue.Speak("lost at shutdown", true);
  queue.Shutdown();
  queue.Shutdown();
  queue.Speak("after shutdown", true);
  queue.Drain();
  EXPECT_EQ(port.Messages(), std::vector<int>{WM_SPEECH_QUEUED});
  EXPECT_EQ(output.calls, std::vector<std::string>{"stop"});  // shutdown silences once

  // Enabling again after a shutdown must not bring the discarded text back.
  queue.AttachPort(&port);
  queue.Enable();
  queue.Speak("again", false);
  queue.Drain();
  EXPECT_EQ(output.calls, (std::vector<std::string>{"stop", "say(again, queue)"}));
  queue.Shutdown();
}

// The free Speak reaches only an enabled, live queue. It does nothing before any queue exists,
// before Enable, after Shutdown and after destruction. One message is posted, and the final "stop"
// comes from Shutdown.
TEST(AnnouncementQueueTest, ProgramSpeakFollowsTheEnabledQueue) {
  Speak("no queue yet", true);  // must be harmless
  RecordingPort port;
  RecordingOutput output;
  {
    AnnouncementQueue queue(output);
    queue.AttachPort(&port);
    Speak("not enabled", true);
    queue.Enable();
    Speak("Playing", true);
    queue.Drain();
    queue.Shutdown();
    Speak("after shutdown", true);
  }
  Speak("after destruction", true);
  EXPECT_EQ(port.Messages(), std::vector<int>{WM_SPEECH_QUEUED});
  EXPECT_EQ(output.calls, (std::vector<std::string>{"stop", "say(Playing, interrupt)", "stop"}));
}

// 6 threads × 300 texts = 1800 posts, all joined by one drain into one utterance. The test checks
// that no text is lost and that each thread's texts keep their order.
TEST(AnnouncementQueueTest, SpeakFromManyThreadsLosesNothing) {
  RecordingPort port;
  RecordingOutput output;
  AnnouncementQueue queue(output);
  queue.AttachPort(&port);
  queue.Enable();
  constexpr int kThreads = 6;
  constexpr int kTextsEach = 300;
  std::vector<std::thread> speakers;
  for (int thread = 0; thread < kThreads; ++thread) {
    speakers.emplace_back([thread] {
      for (int text = 0; text < kTextsEach; ++text) {
        Speak(std::to_string(thread) + "." + std::to_string(text), false);
      }
    });
  }
  for (std::thread& speaker : speakers) speaker.join();
  queue.Drain();
  queue.Shutdown();

  EXPECT_EQ(port.Messages().size(), static_cast<std::size_t>(kThreads * kTextsEach));
  ASSERT_EQ(output.calls.size(), 2u);  // one utterance, then the shutdown's stop
  std::string utterance = output.calls[0];
  // Strips the leading "say(" (4 characters) and the trailing ", queue)", leaving only the joined
  // texts.
  utterance = utterance.substr(4, utterance.size() - 4 - std::string(", queue)").size());
  std::vector<int> next(kThreads, 0);
  std::istringstream parts(utterance);
  int count = 0;
  // The texts contain no commas, so splitting at ',' recovers each "thread.index" part.
  // next[thread] holds the index that thread must show next.
  for (std::string part; std::getline(parts, part, ',');) {
    if (part.starts_with(" ")) part.erase(0, 1);
    const int thread = std::stoi(part);
    EXPECT_EQ(std::stoi(part.substr(part.find('.') + 1)), next[static_cast<std::size_t>(thread)]++);
    ++count;
  }
  EXPECT_EQ(count, kThreads * kTextsEach);
}

// Workers keep speaking while the UI thread shuts the queue down and frees it;
// under AddressSanitizer any use of the dead queue would be reported.
TEST(AnnouncementQueueTest, SpeakRacingShutdownNeverTouchesADeadQueue) {
  RecordingPort port;
  RecordingOutput output;
  auto queue = std::make_unique<AnnouncementQueue>(output);
  queue->AttachPort(&port);
  queue->Enable();
  std::atomic<bool> running{true};
  std::vector<std::thread> speakers;
  for (int thread = 0; thread < 3; ++thread) {
    speakers.emplace_back([&running] {
      while (running.load()) Speak("tick", true);
    });
  }
  while (port.Messages().empty()) std::this_thread::yield();
  queue->Shutdown();
  queue.reset();
  // The count is taken after the queue is freed, and no later Speak may raise it.
  const std::size_t postedAtShutdown = port.Messages().size();
  for (int spin = 0; spin < 1000; ++spin) Speak("late", true);
  running.store(false);
  for (std::thread& speaker : speakers) speaker.join();
  EXPECT_EQ(port.Messages().size(), postedAtShutdown);
}

}  // namespace
}  // namespace harkwell
