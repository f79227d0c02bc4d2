// The single-instance channel between two copies, over a real socket.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/single_instance.h"

namespace harkwell {
namespace {

// The name depends only on the process id, so every test in this process reuses it; each test must
// release its owner before it ends, which happens when owner goes out of scope.
std::string TestChannelName() { return "harkwell-test-" + std::to_string(::getpid()); }

TEST(SingleInstance, SecondClaimFailsUntilTheOwnerIsGone) {
  const std::string name = TestChannelName();
  auto owner = SingleInstanceChannel::Claim(name);
  ASSERT_NE(owner, nullptr);
  // While the first owner holds the name, a second claim gives null instead of a second owner.
  EXPECT_EQ(SingleInstanceChannel::Claim(name), nullptr);
  owner.reset();
  // Dropping the owner frees the name straight away; the next claim succeeds without any wait.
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

  // The list covers non-ASCII UTF-8, a folder and an empty string; each must arrive byte for byte,
  // and only the first path has kind 1.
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
  // The "-nobody" suffix gives a name that no test claims.
  EXPECT_EQ(SendHandover(TestChannelName() + "-nobody", {"/a.mp3"}), HandoverResult::NoInstance);
}

TEST(SingleInstance, NoFilesMeansJustConnecting) {
  const std::string name = TestChannelName();
  auto owner = SingleInstanceChannel::Claim(name);
  ASSERT_NE(owner, nullptr);
  int calls = 0;
  owner->Listen([&](int, std::string) { ++calls; });
  EXPECT_EQ(SendHandover(name, {}), HandoverResult::Delivered);
  // Once the listener thread has been joined it writes nothing more, so calls can be read here
  // without a lock.
  owner.reset();  // joins the listener
  EXPECT_EQ(calls, 0);
}

// A raw client of the channel, for senders the program itself never is.
class RawSender {
 public:
  // The address is zero-filled, so sun_path starts with a NUL byte and the name follows it; that
  // puts it in Linux's abstract socket namespace, with no file on disk.
  explicit RawSender(const std::string& name) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    // The length ends exactly at the last byte of the name, because in the abstract namespace a
    // trailing NUL would count as part of the name.
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address),
                           static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())) == 0;
  }
  ~RawSender() { ::close(fd_); }
  bool Connected() const { return connected_; }
  // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE and
  // killing the test process; a partial send also counts as failure.
  bool Send(std::string_view bytes) { return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size()); }
  // The listener's answer byte, or -1 once it has closed the connection.
  int Answer() {
    char answer = 0;
    // recv gives 0 when the peer closes and -1 on error, and both are reported as -1.
    return ::recv(fd_, &answer, 1, 0) == 1 ? answer : -1;
  }

 private:
  int fd_;
  bool connected_ = false;
};

// Each record is one kind byte, then the path length as four little-endian bytes, then the path:
// Record(1, "/a") gives 01 02 00 00 00 '/' 'a'.
std::string Record(int kind, std::string_view path) {
  std::string record(1, static_cast<char>(kind));
  const auto size = static_cast<std::uint32_t>(path.size());
  for (int shift = 0; shift < 32; shift += 8) record += static_cast<char>((size >> shift) & 0xFF);
  return record.append(path);
}

// The callback runs on the listener thread, so every access goes through the mutex, and Copy hands
// back a snapshot taken under the lock.
struct ReceivedPaths {
  std::mutex mutex;
  std::vector<std::string> paths;
  void Add(std::string path) {
    std::lock_guard lock(mutex);
    paths.push_back(std::move(path));
  }
  std::vector<std::string> Copy() {
    std::lock_guard lock(mutex);
    return paths;
  }
};

TEST(SingleInstance, ARecordHoldingANulByteIsRefusedAndEndsTheConnection) {
  const std::string name = TestChannelName();
  auto owner = SingleInstanceChannel::Claim(name);
  ASSERT_NE(owner, nullptr);
  ReceivedPaths received;
  owner->Listen([&](int, std::string path) { received.Add(std::move(path)); });
  RawSender sender(name);
  ASSERT_TRUE(sender.Connected());
  ASSERT_TRUE(sender.Send(Record(1, "/music/good.mp3")));
  // The listener answers 'A' after each record it accepts.
  EXPECT_EQ(sender.Answer(), 'A');
  // The explicit length of 24 keeps the bytes after the embedded NUL in the path; a string_view
  // built from the literal alone would stop at the NUL.
  ASSERT_TRUE(sender.Send(Record(2, std::string_view("/music/a.mp3\0/etc/shadow", 24))));
  EXPECT_EQ(sender.Answer(), -1);
  // The refused record's path never reaches the callback, not even the part before the NUL.
  EXPECT_EQ(received.Copy(), std::vector<std::string>{"/music/good.mp3"});
}

// A sender that starts a record and stalls must not hold up the next copy.
TEST(SingleInstance, AStalledSenderHoldsUpNobody) {
  const std::string name = TestChannelName();
  auto owner = SingleInstanceChannel::Claim(name);
  ASSERT_NE(owner, nullptr);
  ReceivedPaths received;
  owner->Listen([&](int, std::string path) { received.Add(std::move(path)); });
  RawSender stalled(name);
  ASSERT_TRUE(stalled.Connected());
  // Half a header, then a byte now and then: alive, never finishing.
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    const std::string record = Record(1, "/music/never.mp3");
    // At most four one-byte sends, 300 ms apart: the kind byte and three of the four length bytes,
    // so the record never becomes complete; stop ends the loop early.
    for (std::size_t sent = 0; sent < 4 && !stop; ++sent) {
      stalled.Send(record.substr(sent, 1));
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
  });
  // The stalled connection is already open when this hand-over starts, so it can only be delivered
  // if the listener does not wait on that sender.
  EXPECT_EQ(SendHandover(name, {"/music/b.mp3", "/music/c.mp3"}), HandoverResult::Delivered);
  EXPECT_EQ(received.Copy(), (std::vector<std::string>{"/music/b.mp3", "/music/c.mp3"}));
  stop = true;
  trickle.join();
  // The stalled sender is cut off once it has been silent a while.
  EXPECT_EQ(stalled.Answer(), -1);
}

// Another local user binds the channel's name first. The real user's copy
// must send that process nothing and start on its own.
TEST(SingleInstance, AListenerOfAnotherUserLearnsNothing) {
  // Creating a user and switching to it with setuid needs root, so the test is skipped for other
  // users.
  if (::getuid() != 0) GTEST_SKIP() << "needs root to create the other user";
  const std::string user = "hwtest" + std::to_string(::getpid());
  if (std::system(("useradd --no-create-home --shell /usr/sbin/nologin " + user + " 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "useradd failed";
  }
  const passwd* account = ::getpwnam(user.c_str());
  ASSERT_NE(account, nullptr);
  const uid_t otherUid = account->pw_uid;
  const gid_t otherGid = account->pw_gid;
  const std::string name = TestChannelName();

  // The other user's process: takes the name, then reports how many bytes
  // any connection brought it.
  int ready[2];
  int report[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(report), 0);
  const pid_t impostor = ::fork();
  ASSERT_GE(impostor, 0);
  if (impostor == 0) {
    // The group is changed first because after setuid drops root the process can no longer change
    // its group; exit codes 2 and 3 tell the two set-up failures apart.
    if (::setgid(otherGid) != 0 || ::setuid(otherUid) != 0) ::_exit(2);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address),
               static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())) != 0 ||
        ::listen(listener, 4) != 0) {
      ::_exit(3);
    }
    // The ready byte is written only after bind and listen, so the parent cannot try to send
    // before the name is taken.
    [[maybe_unused]] const ssize_t readySent = ::write(ready[1], "r", 1);
    const int connection = ::accept(listener, nullptr, nullptr);
    long total = 0;
    char buffer[4096];
    // Bytes are counted until the connection reaches end of file or an error, so any byte that was
    // sent shows up in total.
    for (ssize_t got; (got = ::read(connection, buffer, sizeof buffer)) > 0;) total += got;
    [[maybe_unused]] const ssize_t reportSent = ::write(report[1], &total, sizeof total);
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);

  // The path must not reach a process of another user: the listener is reported as foreign, and
  // the check below requires that not one byte was written to it.
  EXPECT_EQ(SendHandover(name, {"/root/private/diary.mp3"}), HandoverResult::ForeignListener);
  long bytesHeard = -1;
  EXPECT_EQ(::read(report[0], &bytesHeard, sizeof bytesHeard), static_cast<ssize_t>(sizeof bytesHeard));
  EXPECT_EQ(bytesHeard, 0);
  int status = 0;
  ::waitpid(impostor, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {ready[0], ready[1], report[0], report[1]}) ::close(fd);
  // The child has exited, and its socket closed with it, which frees the abstract name for the
  // claim below.
  [[maybe_unused]] const int removed = std::system(("userdel " + user + " 2>/dev/null").c_str());

  // With the name free, the same user's instance gets the hand-over as usual.
  auto owner = SingleInstanceChannel::Claim(name);
  ASSERT_NE(owner, nullptr);
  owner->Listen([](int, std::string) {});
  EXPECT_EQ(SendHandover(name, {"/root/private/diary.mp3"}), HandoverResult::Delivered);
}

}  // namespace
}  // namespace harkwell
