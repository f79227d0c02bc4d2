// The single-instance channel between two copies, over a real socket.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "platform/single_instance.h"

namespace harkwell {
namespace {

std::string TestChannelName() { return "harkwell-test-" + std::to_string(::getpid()); }

TEST(SingleInstance, SecondClaimFailsUntilTheOwnerIsGone) {
  const std::string name = TestChannelName();
  auto owner = SingleInstanceChannel::Claim(name);
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(SingleInstanceChannel::Claim(name), nullptr);
  owner.reset();
  EXPECT_NE(SingleInstanceChannel::Claim(name), nullptr);
}

TEST(SingleInstance, PathsArriveInOrderWithTheirKinds) {
  const std::string name = TestChannelName();
  auto owner = SingleInstanceChannel::Claim(name);
  ASSERT_NE(owner, nullptr);
  std::mutex mutex;
  std::vector<std::pair<int, std::string>> received;
  owner->Listen([&](int kind, std::string path) {
    std::lock_guard lock(mutex);
    received.emplace_back(kind, std::move(path));
  });

  const std::vector<std::string> paths = {"/music/a.mp3", "/music/Café – ♫.flac", "/music/folder", ""};
  EXPECT_EQ(SendHandover(name, paths), HandoverResult::Delivered);
  // Delivered means every record was taken before SendHandover returned.
  std::lock_guard lock(mutex);
  ASSERT_EQ(received.size(), paths.size());
  for (std::size_t index = 0; index < paths.size(); ++index) {
    EXPECT_EQ(received[index].first, index == 0 ? 1 : 2);
    EXPECT_EQ(received[index].second, paths[index]);
  }
}

TEST(SingleInstance, NobodyListeningIsReported) {
  EXPECT_EQ(SendHandover(TestChannelName() + "-nobody", {"/a.mp3"}), HandoverResult::NoInstance);
}

TEST(SingleInstance, NoFilesMeansJustConnecting) {
  const std::string name = TestChannelName();
  auto owner = SingleInstanceChannel::Claim(name);
  ASSERT_NE(owner, nullptr);
  int calls = 0;
  owner->Listen([&](int, std::string) { ++calls; });
  EXPECT_EQ(SendHandover(name, {}), HandoverResult::Delivered);
  owner.reset();  // joins the listener
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace harkwell
