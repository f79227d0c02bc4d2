// Tests of the D-Bus probes of screen-reader detection against a private
// dbus-daemon that plays the a11y bus launcher and the AT-SPI registry.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "platform/screen_reader_detection.h"

namespace harkwell {
namespace {

// Introspection data for the fake bus. The objects table below uses each interface by its position
// here: 0 is Accessible, 1 is Bus and 2 is Status.
constexpr const char* kIntrospection = R"(<node>
  <interface name='org.a11y.atspi.Accessible'>
    <method name='GetChildren'><arg type='a(so)' direction='out'/></method>
    <property name='Name' type='s' access='read'/>
  </interface>
  <interface name='org.a11y.Bus'>
    <method name='GetAddress'><arg type='s' direction='out'/></method>
  </interface>
  <interface name='org.a11y.Status'>
    <property name='ScreenReaderEnabled' type='b' access='read'/>
  </interface>
</node>)";

// One private bus serving as session bus and accessibility bus at once, with
// a registry whose only application is named `applicationName`.
class FakeAccessibilityBus {
 public:
  // The forked dbus-daemon prints its address line and then its pid line. If popen fails or no
  // address is read, no server thread starts and Serving() stays false. Otherwise the constructor
  // blocks until Serve has finished registering, so no probe runs against a half-ready bus.
  FakeAccessibilityBus(std::string applicationName, bool statusEnabled)
      : applicationName_(std::move(applicationName)), statusEnabled_(statusEnabled) {
    FILE* daemon = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
    if (daemon == nullptr) return;
    char line[512];
    if (std::fgets(line, sizeof line, daemon) != nullptr) address_ = TrimLine(line);
    if (std::fgets(line, sizeof line, daemon) != nullptr) daemonPid_ = std::atoi(line);
    ::pclose(daemon);
    if (address_.empty()) return;
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    server_ = std::thread([this] { Serve(); });
    std::unique_lock lock(mutex_);
    readyChanged_.wait(lock, [this] { return ready_; });
  }

  // The quit is sent through g_main_context_invoke so it runs on the server thread's own context
  // before the join. The daemon was forked away from popen, so it is stopped by its pid.
  ~FakeAccessibilityBus() {
    if (server_.joinable()) {
      g_main_context_invoke(context_, [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      }, loop_);
      server_.join();
      g_main_loop_unref(loop_);
      g_main_context_unref(context_);
    }
    if (daemonPid_ > 0) ::kill(daemonPid_, SIGTERM);
  }

  const std::string& Address() const { return address_; }
  bool Serving() const { return serving_; }

 private:
  static std::string TrimLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  }

  // Pushing the context as thread default makes the connection dispatch its calls in this thread's
  // loop. serving_ stays true only if every registration and both name requests succeed. ready_ is
  // set even on failure, so the constructor never waits forever.
  void Serve() {
    g_main_context_push_thread_default(context_);
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    if (connection != nullptr && node != nullptr) {
      uniqueName_ = g_dbus_connection_get_unique_name(connection);
      static const GDBusInterfaceVTable vtable = {&HandleCall, &HandleGet, nullptr, {}};
      const std::pair<const char*, int> objects[] = {{"/org/a11y/atspi/accessible/root", 0},
                                                     {"/org/a11y/atspi/accessible/app", 0},
                                                     {"/org/a11y/bus", 1},
                                                     {"/org/a11y/bus", 2}};
      serving_ = true;
      for (const auto& [path, interface] : objects) {
        serving_ = serving_ && g_dbus_connection_register_object(connection, path, node->interfaces[interface],
                                                                 &vtable, this, nullptr, nullptr) > 0;
      }
      for (const char* name : {"org.a11y.atspi.Registry", "org.a11y.Bus"}) {
        GVariant* reply = g_dbus_connection_call_sync(
            connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", name, 4u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
            nullptr, nullptr);
        serving_ = serving_ && reply != nullptr;
        if (reply != nullptr) g_variant_unref(reply);
      }
    }
    {
      std::lock_guard lock(mutex_);
      ready_ = true;
    }
    readyChanged_.notify_all();
    g_main_loop_run(loop_);
    if (node != nullptr) g_dbus_node_info_unref(node);
    if (connection != nullptr) {
      g_dbus_connection_close_sync(connection, nullptr, nullptr);
      g_object_unref(connection);
    }
    g_main_context_pop_thread_default(context_);
  }

  // GetAddress returns the daemon's own address, which makes the session bus double as the
  // accessibility bus. Any other call is answered as GetChildren with one child: this connection's
  // app object.
  static void HandleCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                         GVariant*, GDBusMethodInvocation* invocation, gpointer self) {
    auto* bus = static_cast<FakeAccessibilityBus*>(self);
    if (g_strcmp0(method, "GetAddress") == 0) {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", bus->address_.c_str()));
      return;
    }
    GVariantBuilder children;
    g_variant_builder_init(&children, G_VARIANT_TYPE("a(so)"));
    g_variant_builder_add(&children, "(so)", bus->uniqueName_.c_str(), "/org/a11y/atspi/accessible/app");
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(so))", &children));
  }

  // The status property returns the constructor's flag. Name gives the application name on the app
  // object and "main" on any other path.
  static GVariant* HandleGet(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
                             const gchar* property, GError**, gpointer self) {
    auto* bus = static_cast<FakeAccessibilityBus*>(self);
    if (g_strcmp0(property, "ScreenReaderEnabled") == 0) return g_variant_new_boolean(bus->statusEnabled_);
    const bool app = g_strcmp0(path, "/org/a11y/atspi/accessible/app") == 0;
    return g_variant_new_string(app ? bus->applicationName_.c_str() : "main");
  }

  std::string applicationName_;
  bool statusEnabled_;
  std::string address_;
  std::string uniqueName_;
  int daemonPid_ = 0;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::thread server_;
  std::mutex mutex_;
  std::condition_variable readyChanged_;
  bool ready_ = false;
  bool serving_ = false;
};

// "Orca" must match like "orca", so the test expects name matching to ignore case. The status flag
// is read on its own, whatever the name. AT_SPI_BUS_ADDRESS is removed so the probe has to ask the
// bus for its address.
TEST(AtspiProbeTest, FindsOrcaInTheRegistryAndReadsTheStatusFlag) {
  struct Case {
    const char* application;
    bool statusEnabled;
  };
  for (const Case& test : {Case{"orca", false}, Case{"Orca", true}, Case{"gedit", false}}) {
    SCOPED_TRACE(test.application);
    FakeAccessibilityBus bus(test.application, test.statusEnabled);
    ASSERT_TRUE(bus.Serving()) << "no private dbus-daemon";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
    ::unsetenv("AT_SPI_BUS_ADDRESS");
    const bool isOrca = std::string_view(test.application) != "gedit";
    EXPECT_EQ(AtspiRegistryHasOrca(), isOrca);
    EXPECT_EQ(A11yStatusScreenReaderEnabled(), test.statusEnabled);
  }
  // Without any bus both probes answer no, quietly.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/harkwell-bus", 1);
  // With no bus at all, both probes must answer false rather than fail.
  EXPECT_FALSE(AtspiRegistryHasOrca());
  EXPECT_FALSE(A11yStatusScreenReaderEnabled());
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace
}  // namespace harkwell
