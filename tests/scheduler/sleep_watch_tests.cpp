// The wake-up watch on a private D-Bus daemon standing in for the system
// bus, with a connection of the test's own owning logind's name: only
// logind's PrepareForSleep(false) wakes the scheduler, and a watch dropped
// before the bus answered, or without a bus at all, is harmless.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "platform/sleep_watch.h"

namespace harkwell::testing {
namespace {

// Runs GLib's default main context until `done` or the time is up.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(2000);
  }
  return done();
}

class PrivateBus {
 public:
  PrivateBus() {
    FILE* output = ::popen("dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1", "r");
    if (output == nullptr) return;
    char line[512] = "";
    if (std::fgets(line, sizeof line, output) != nullptr) address_ = std::string(line, std::strcspn(line, "\n"));
    if (std::fgets(line, sizeof line, output) != nullptr) pid_ = std::atoi(line);
    ::pclose(output);
  }
  ~PrivateBus() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
  }
  const std::string& Address() const { return address_; }

  GDBusConnection* Connect() const {
    const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                         G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    return g_dbus_connection_new_for_address_sync(address_.c_str(), flags, nullptr, nullptr, nullptr);
  }

 private:
  std::string address_;
  int pid_ = 0;
};

void Emit(GDBusConnection* connection, bool goingToSleep) {
  g_dbus_connection_emit_signal(connection, nullptr, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                "PrepareForSleep", g_variant_new("(b)", goingToSleep), nullptr);
  g_dbus_connection_flush_sync(connection, nullptr, nullptr);
}

TEST(SleepWatch, WithoutASystemBusItNeverCalls) {
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/harkwell-test-bus", 1);
  int calls = 0;
  {
    SleepWatch dropped([&calls] { ++calls; });  // gone before any answer
  }
  SleepWatch watch([&calls] { ++calls; });
  PumpUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_FALSE(watch.Listening());
  EXPECT_EQ(calls, 0);
}

TEST(SleepWatch, OnlyLogindWakingUpCalls) {
  PrivateBus bus;
  ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().c_str(), 1);

  GDBusConnection* logind = bus.Connect();
  GDBusConnection* impostor = bus.Connect();
  ASSERT_NE(logind, nullptr);
  ASSERT_NE(impostor, nullptr);
  GVariant* reply = g_dbus_connection_call_sync(
      logind, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", "org.freedesktop.login1", 0u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000,
      nullptr, nullptr);
  ASSERT_NE(reply, nullptr);
  g_variant_unref(reply);

  int calls = 0;
  {
    SleepWatch dropped([&calls] { calls += 100; });  // gone before the bus answered
  }
  SleepWatch watch([&calls] { ++calls; });
  ASSERT_TRUE(PumpUntil([&watch] { return watch.Listening(); }, std::chrono::seconds(10)));
  // Give the subscription's match rule time to reach the daemon.
  PumpUntil([] { return false; }, std::chrono::milliseconds(200));

  Emit(logind, true);        // going to sleep: nothing to do yet
  Emit(impostor, false);     // not logind
  Emit(logind, false);       // woke up
  EXPECT_TRUE(PumpUntil([&calls] { return calls > 0; }, std::chrono::seconds(10)));
  PumpUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(calls, 1);

  g_object_unref(impostor);
  g_object_unref(logind);
}

}  // namespace
}  // namespace harkwell::testing
