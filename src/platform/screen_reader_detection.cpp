// Screen-reader detection: a /proc scan for Orca and Fenrir, the AT-SPI
// registry's application list and the a11y status flag, through private GDBus
// connections with short call time-outs.
#include "platform/screen_reader_detection.h"

#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

namespace harkwell {
namespace {

// The limit for each single D-Bus call. A registry scan makes one call plus one per application,
// so it can take several times this.
constexpr gint kDbusCallTimeoutMs = 500;
// Caps how many registry children get a Name call, bounding the scan at about 129 calls.
constexpr gsize kMostAtspiApplications = 128;

std::string_view BaseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Exact, case-sensitive match on a program's base name.
ScreenReaderProcess ScreenReaderNamed(std::string_view name) {
  if (name == "orca") return ScreenReaderProcess::Orca;
  if (name == "fenrir" || name == "fenrir-daemon") return ScreenReaderProcess::Fenrir;
  return ScreenReaderProcess::None;
}

// Reads in chunks until end of file rather than trusting a reported size, as files under /proc
// report none. A missing or unreadable file gives an empty string.
std::string ReadSmallFile(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  std::string content;
  char chunk[4096];
  // The last read fails when it fills less than a chunk, but gcount still holds those bytes, so
  // they are appended before the loop ends.
  while (stream.read(chunk, sizeof chunk) || stream.gcount() > 0) {
    content.append(chunk, static_cast<std::size_t>(stream.gcount()));
  }
  return content;
}

bool EqualsIgnoringCase(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(left[i])) !=
        std::tolower(static_cast<unsigned char>(right[i])))
      return false;
  }
  return true;
}

// The session bus address without GLib's X11 autolaunch, which would start a
// bus of its own just to answer "no".
std::string SessionBusAddress() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // A set but empty variable counts as unset.
  if (address != nullptr && address[0] != '\0') return address;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] == '\0') return {};
  const std::filesystem::path socket = std::filesystem::path(runtime) / "bus";
  std::error_code error;
  // Without the socket there is no session bus to reach, and an empty address makes ConnectToBus
  // return nullptr without trying.
  if (!std::filesystem::exists(socket, error)) return {};
  return "unix:path=" + socket.string();
}

// A private connection, closed by the caller with g_object_unref.
GDBusConnection* ConnectToBus(const std::string& address) {
  if (address.empty()) return nullptr;
  // A message-bus connection sends the Hello call, which a private connection needs before it can
  // call named services.
  const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                       G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  GError* error = nullptr;
  GDBusConnection* connection =
      g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, &error);
  // The error is only freed. Failure shows as a null connection, which every caller checks.
  if (error != nullptr) g_error_free(error);
  return connection;
}

void CloseBus(GDBusConnection* connection) {
  if (connection == nullptr) return;
  // The connection is private, so it is closed explicitly and not just released.
  g_dbus_connection_close_sync(connection, nullptr, nullptr);
  g_object_unref(connection);
}

// Calls a method and returns its reply (owned by the caller) or nullptr.
GVariant* CallMethod(GDBusConnection* connection, const char* service, const char* object,
                     const char* interface, const char* method, GVariant* arguments,
                     const char* replyType) {
  GError* error = nullptr;
  // NO_AUTO_START keeps a call from starting a service that is not running. GDBus checks the reply
  // against replyType, so a mismatch also gives nullptr.
  GVariant* reply = g_dbus_connection_call_sync(
      connection, service, object, interface, method, arguments, G_VARIANT_TYPE(replyType),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kDbusCallTimeoutMs, nullptr, &error);
  if (error != nullptr) g_error_free(error);
  return reply;
}

// Reads a property; returns the unboxed value (owned by the caller) or nullptr.
GVariant* GetProperty(GDBusConnection* connection, const char* service, const char* object,
                      const char* interface, const char* property) {
  GVariant* reply = CallMethod(connection, service, object, "org.freedesktop.DBus.Properties",
                               "Get", g_variant_new("(ss)", interface, property), "(v)");
  if (reply == nullptr) return nullptr;
  GVariant* value = nullptr;
  // "(v)" hands out a new reference to the boxed value, so the reply can be released at once.
  g_variant_get(reply, "(v)", &value);
  g_variant_unref(reply);
  return value;
}

std::string AccessibilityBusAddress(GDBusConnection* session) {
  // An AT_SPI_BUS_ADDRESS in the environment wins and needs no session bus, so this works even
  // when session is null.
  const char* overridden = std::getenv("AT_SPI_BUS_ADDRESS");
  if (overridden != nullptr && overridden[0] != '\0') return overridden;
  if (session == nullptr) return {};
  GVariant* reply = CallMethod(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                               "GetAddress", nullptr, "(s)");
  if (reply == nullptr) return {};
  const gchar* address = nullptr;
  // "&s" borrows the string from the reply, so it is copied before the reply is released.
  g_variant_get(reply, "(&s)", &address);
  std::string result = address != nullptr ? address : "";
  g_variant_unref(reply);
  return result;
}

bool ApplicationIsOrca(GDBusConnection* a11y, const gchar* service, const gchar* object) {
  GVariant* name = GetProperty(a11y, service, object, "org.a11y.atspi.Accessible", "Name");
  if (name == nullptr) return false;
  bool isOrca = false;
  // A Name that is not a string counts as not Orca. The comparison ignores case, so "Orca"
  // matches.
  if (g_variant_is_of_type(name, G_VARIANT_TYPE_STRING)) {
    isOrca = EqualsIgnoringCase(g_variant_get_string(name, nullptr), "orca");
  }
  g_variant_unref(name);
  return isOrca;
}

bool RegistryHasOrca(GDBusConnection* a11y) {
  GVariant* reply = CallMethod(a11y, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                               "org.a11y.atspi.Accessible", "GetChildren", nullptr, "(a(so))");
  if (reply == nullptr) return false;
  GVariant* children = g_variant_get_child_value(reply, 0);
  const gsize count = std::min(g_variant_n_children(children), kMostAtspiApplications);
  bool found = false;
  for (gsize i = 0; i < count && !found; ++i) {
    const gchar* service = nullptr;
    const gchar* object = nullptr;
    // "&s" and "&o" borrow from children, which stays alive until after the loop.
    g_variant_get_child(children, i, "(&s&o)", &service, &object);
    found = ApplicationIsOrca(a11y, service, object);
  }
  g_variant_unref(children);
  g_variant_unref(reply);
  return found;
}

}  // namespace

ScreenReaderProcess IdentifyScreenReaderProcess(std::string_view comm, std::string_view commandLine) {
  while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\0')) comm.remove_suffix(1);
  if (const ScreenReaderProcess byName = ScreenReaderNamed(comm); byName != ScreenReaderProcess::None)
    return byName;
  // argv[0], or the script an interpreter runs (python3 /usr/bin/orca).
  const std::size_t firstEnd = commandLine.find('\0');
  const std::string_view program = BaseName(commandLine.substr(0, firstEnd));
  if (const ScreenReaderProcess byProgram = ScreenReaderNamed(program); byProgram != ScreenReaderProcess::None)
    return byProgram;
  // For "python3\0-u\0/usr/bin/orca\0" the program is "python3". The "-u" option is skipped and
  // the base name "orca" is matched. A non-python program whose name did not match ends here.
  if (!program.starts_with("python") || firstEnd == std::string_view::npos) return ScreenReaderProcess::None;
  std::string_view rest = commandLine.substr(firstEnd + 1);
  // Skip interpreter options such as -u or -O before the script.
  while (rest.starts_with("-")) {
    const std::size_t end = rest.find('\0');
    // Options with no script after them name nothing.
    if (end == std::string_view::npos) return ScreenReaderProcess::None;
    rest = rest.substr(end + 1);
  }
  return ScreenReaderNamed(BaseName(rest.substr(0, rest.find('\0'))));
}

bool ScreenReaderProcessRunning(const std::filesystem::path& procRoot, uid_t uid) {
  std::error_code error;
  std::filesystem::directory_iterator entries(procRoot, error);
  if (error) return false;
  for (const std::filesystem::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    // Only all-digit entries are processes; "self" and the other /proc files are skipped.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    struct stat info {};
    // Gives the owner of the process. If the process has gone since the listing, stat fails and it
    // is skipped.
    if (::stat(entry.path().c_str(), &info) != 0) continue;
    const ScreenReaderProcess found = IdentifyScreenReaderProcess(
        ReadSmallFile(entry.path() / "comm"), ReadSmallFile(entry.path() / "cmdline"));
    // Fenrir counts whoever runs it; Orca counts only when it runs as `uid`.
    if (found == ScreenReaderProcess::Fenrir) return true;
    if (found == ScreenReaderProcess::Orca && info.st_uid == uid) return true;
  }
  return false;
}

bool AtspiRegistryHasOrca() {
  GDBusConnection* session = ConnectToBus(SessionBusAddress());
  // A null session still gets an a11y connection when AT_SPI_BUS_ADDRESS is set.
  GDBusConnection* a11y = ConnectToBus(AccessibilityBusAddress(session));
  const bool found = a11y != nullptr && RegistryHasOrca(a11y);
  // Both closes accept nullptr, so every path reaches here without separate checks.
  CloseBus(a11y);
  CloseBus(session);
  return found;
}

bool A11yStatusScreenReaderEnabled() {
  GDBusConnection* session = ConnectToBus(SessionBusAddress());
  if (session == nullptr) return false;
  GVariant* value =
      GetProperty(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Status", "ScreenReaderEnabled");
  // A missing reply or a non-boolean value counts as not enabled.
  const bool enabled = value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) &&
                       g_variant_get_boolean(value) != FALSE;
  if (value != nullptr) g_variant_unref(value);
  CloseBus(session);
  return enabled;
}

ScreenReaderProbes SystemScreenReaderProbes() {
  return ScreenReaderProbes{
      [] { return ScreenReaderProcessRunning("/proc", ::getuid()); },
      &AtspiRegistryHasOrca,
      &A11yStatusScreenReaderEnabled,
  };
}

ScreenReaderDetector::ScreenReaderDetector(ScreenReaderProbes probes,
                                           std::chrono::milliseconds refreshInterval, Clock clock)
    : probes_(std::move(probes)), refreshInterval_(refreshInterval), clock_(std::move(clock)) {}

bool ScreenReaderDetector::IsRunning() {
  std::lock_guard lock(mutex_);
  const auto now = clock_();
  // The first call always probes. After that the cached answer stands until refreshInterval has
  // passed since the last probe; the mutex keeps concurrent callers from probing together.
  if (known_ && now - checkedAt_ < refreshInterval_) return running_;
  running_ = Probe();
  known_ = true;
  checkedAt_ = now;
  return running_;
}

// Cheapest first: the /proc scan settles the usual case without D-Bus.
bool ScreenReaderDetector::Probe() const {
  // An empty probe is skipped. Probing stops at the first one that reports a screen reader, so
  // later, slower ones are only run when earlier ones find none.
  for (const auto* probe : {&probes_.processRunning, &probes_.atspiHasOrca, &probes_.statusEnabled}) {
    if (*probe && (*probe)()) return true;
  }
  return false;
}

}  // namespace harkwell
