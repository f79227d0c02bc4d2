// logind's PrepareForSleep(false) through GDBus, connected asynchronously.
#include "platform/sleep_watch.h"

#include <gio/gio.h>

namespace harkwell {

struct SleepWatch::State {
  std::function<void()> woke;
  GDBusConnection* connection = nullptr;
  guint subscription = 0;

  ~State() {
    if (subscription != 0) g_dbus_connection_signal_unsubscribe(connection, subscription);
    if (connection != nullptr) g_object_unref(connection);
  }
};

namespace {

using StateRef = std::weak_ptr<SleepWatch::State>;

void OnPrepareForSleep(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                       GVariant* parameters, gpointer data) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
  gboolean goingToSleep = TRUE;
  g_variant_get(parameters, "(b)", &goingToSleep);
  if (goingToSleep) return;
  auto* state = static_cast<SleepWatch::State*>(data);
  if (state->woke) state->woke();
}

void OnSystemBus(GObject*, GAsyncResult* result, gpointer data) {
  // The watch may be gone by now: it holds the state, this only a weak reference.
  std::unique_ptr<StateRef> reference(static_cast<StateRef*>(data));
  GError* error = nullptr;
  GDBusConnection* connection = g_bus_get_finish(result, &error);
  const std::shared_ptr<SleepWatch::State> state = reference->lock();
  if (connection == nullptr) {
    g_clear_error(&error);
    return;
  }
  if (!state) {
    g_object_unref(connection);
    return;
  }
  // The shared system bus connection would end the program if the bus went away.
  g_dbus_connection_set_exit_on_close(connection, FALSE);
  state->connection = connection;
  state->subscription = g_dbus_connection_signal_subscribe(
      connection, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
      "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, OnPrepareForSleep, state.get(), nullptr);
}

}  // namespace

SleepWatch::SleepWatch(std::function<void()> woke) : state_(std::make_shared<State>()) {
  state_->woke = std::move(woke);
  // No cancellable: cancelling would fail the process-wide system bus
  // connection for every later user. A late answer finds the state gone.
  g_bus_get(G_BUS_TYPE_SYSTEM, nullptr, OnSystemBus, new StateRef(state_));
}

SleepWatch::~SleepWatch() = default;

bool SleepWatch::Listening() const { return state_->subscription != 0; }

}  // namespace harkwell
