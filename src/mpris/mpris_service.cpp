// The MPRIS 2 object over GDBus.
#include "mpris/mpris_service.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "base/command_ids.h"
#include "support/log.h"

namespace harkwell {
namespace {

constexpr const char* kRootInterface = "org.mpris.MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr double kMinimumRate = 0.25;  // the rate's range in the settings file
constexpr double kMaximumRate = 4.0;

constexpr const char* kIntrospection = R"(<node>
  <interface name='org.mpris.MediaPlayer2'>
    <method name='Raise'/>
    <method name='Quit'/>
    <property name='CanQuit' type='b' access='read'/>
    <property name='CanRaise' type='b' access='read'/>
    <property name='HasTrackList' type='b' access='read'/>
    <property name='Identity' type='s' access='read'/>
    <property name='DesktopEntry' type='s' access='read'/>
    <property name='SupportedUriSchemes' type='as' access='read'/>
    <property name='SupportedMimeTypes' type='as' access='read'/>
  </interface>
  <interface name='org.mpris.MediaPlayer2.Player'>
    <method name='Next'/>
    <method name='Previous'/>
    <method name='Pause'/>
    <method name='PlayPause'/>
    <method name='Stop'/>
    <method name='Play'/>
    <method name='Seek'><arg direction='in' type='x' name='Offset'/></method>
    <method name='SetPosition'>
      <arg direction='in' type='o' name='TrackId'/>
      <arg direction='in' type='x' name='Position'/>
    </method>
    <method name='OpenUri'><arg direction='in' type='s' name='Uri'/></method>
    <signal name='Seeked'><arg type='x' name='Position'/></signal>
    <property name='PlaybackStatus' type='s' access='read'/>
    <property name='LoopStatus' type='s' access='readwrite'/>
    <property name='Rate' type='d' access='readwrite'/>
    <property name='Shuffle' type='b' access='readwrite'/>
    <property name='Metadata' type='a{sv}' access='read'/>
    <property name='Volume' type='d' access='readwrite'/>
    <property name='Position' type='x' access='read'/>
    <property name='MinimumRate' type='d' access='read'/>
    <property name='MaximumRate' type='d' access='read'/>
    <property name='CanGoNext' type='b' access='read'/>
    <property name='CanGoPrevious' type='b' access='read'/>
    <property name='CanPlay' type='b' access='read'/>
    <property name='CanPause' type='b' access='read'/>
    <property name='CanSeek' type='b' access='read'/>
    <property name='CanControl' type='b' access='read'/>
  </interface>
</node>)";

constexpr const char* kMimeTypes[] = {
    "audio/mpeg",   "audio/ogg",    "audio/x-vorbis+ogg", "audio/opus", "audio/flac", "audio/x-flac",
    "audio/x-wav",  "audio/mp4",    "audio/x-m4b",        "audio/aac",  "audio/webm", "audio/x-wavpack",
    "audio/x-ape",  "audio/midi",   "audio/x-mpegurl",    "audio/x-scpls",
};

// GVariant strings must be UTF-8; names of files need not be.
GVariant* TextVariant(const std::string& text) {
  // g_utf8_make_valid replaces invalid bytes, so a name that is not UTF-8 still yields a string
  // GVariant accepts instead of an invalid value; the copy is freed once the variant holds its
  // own.
  gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
  GVariant* variant = g_variant_new_string(valid);
  g_free(valid);
  return variant;
}

// Builds the a{sv} Metadata dictionary; an absent title, artist or album is left out rather than
// sent as an empty string, while mpris:trackid and xesam:url are always present once an item is
// open.
GVariant* MetadataVariant(const MprisSnapshot& snapshot) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  if (!snapshot.track) {
    // With nothing open the dictionary holds only the NoTrack path, which MPRIS reserves for this
    // case.
    g_variant_builder_add(&builder, "{sv}", "mpris:trackid", g_variant_new_object_path(kMprisNoTrack));
    return g_variant_builder_end(&builder);
  }
  const MprisTrack& track = *snapshot.track;
  g_variant_builder_add(&builder, "{sv}", "mpris:trackid", g_variant_new_object_path(track.trackId.c_str()));
  // Absent for live streams and unknown lengths, so clients show no duration rather than a zero
  // one.
  if (track.lengthMicroseconds) {
    g_variant_builder_add(&builder, "{sv}", "mpris:length", g_variant_new_int64(*track.lengthMicroseconds));
  }
  if (!track.title.empty()) g_variant_builder_add(&builder, "{sv}", "xesam:title", TextVariant(track.title));
  if (!track.artist.empty()) {
    GVariant* artist = TextVariant(track.artist);
    // xesam:artist is a list of strings in MPRIS, so the single artist becomes a one-element
    // array.
    g_variant_builder_add(&builder, "{sv}", "xesam:artist", g_variant_new_array(G_VARIANT_TYPE_STRING, &artist, 1));
  }
  if (!track.album.empty()) g_variant_builder_add(&builder, "{sv}", "xesam:album", TextVariant(track.album));
  g_variant_builder_add(&builder, "{sv}", "xesam:url", TextVariant(track.url));
  return g_variant_builder_end(&builder);
}

GVariant* StringList(std::initializer_list<const char*> items) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
  for (const char* item : items) g_variant_builder_add(&builder, "s", item);
  return g_variant_builder_end(&builder);
}

// Converts a position in seconds to the x type MPRIS uses, rounding to the nearest microsecond:
// 1.5 s gives 1500000. NaN or infinity gives 0, not an undefined cast.
std::int64_t Microseconds(double seconds) {
  return std::isfinite(seconds) ? static_cast<std::int64_t>(std::llround(seconds * 1e6)) : 0;
}

}  // namespace

MprisService::MprisService(PlayerControl& player, UiPort& port, std::function<MprisContext()> context)
    : player_(player), port_(port), context_(std::move(context)) {}

MprisService::~MprisService() {
  if (nameOwner_ != 0) g_bus_unown_name(nameOwner_);
  if (connection_ != nullptr) {
    if (rootRegistration_ != 0) g_dbus_connection_unregister_object(connection_, rootRegistration_);
    if (playerRegistration_ != 0) g_dbus_connection_unregister_object(connection_, playerRegistration_);
    g_object_unref(connection_);
  }
  if (introspection_ != nullptr) g_dbus_node_info_unref(introspection_);
}

bool MprisService::Start(const std::string& address) {
  // A second Start on a connected service changes nothing and reports success.
  if (connection_ != nullptr) return true;
  GError* error = nullptr;
  connection_ = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (connection_ == nullptr) {
    LogFormat("MPRIS", "No session bus: %s", error != nullptr ? error->message : "unknown error");
    g_clear_error(&error);
    return false;
  }
  // The program ends through its own window, never because the bus went.
  g_dbus_connection_set_exit_on_close(connection_, FALSE);
  // One parsed description serves both registrations; it is freed only in the destructor, after
  // the objects are unregistered.
  introspection_ = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  // One vtable serves both interfaces; each handler dispatches on the interface name, and `this`
  // as user data is how the static callbacks reach the instance.
  static const GDBusInterfaceVTable vtable = {&MprisService::OnMethodCall, &MprisService::OnGetProperty,
                                              &MprisService::OnSetProperty, {}};
  rootRegistration_ = g_dbus_connection_register_object(
      connection_, kMprisObjectPath, g_dbus_node_info_lookup_interface(introspection_, kRootInterface), &vtable,
      this, nullptr, nullptr);
  playerRegistration_ = g_dbus_connection_register_object(
      connection_, kMprisObjectPath, g_dbus_node_info_lookup_interface(introspection_, kPlayerInterface), &vtable,
      this, nullptr, nullptr);
  // The baseline for EmitChanges: the first PropertiesChanged reports only what differs from the
  // state at publication.
  published_ = Snapshot();
  // A second copy of the program publishes itself under its own instance
  // name, as MPRIS asks. Asking first spares the bus a request bound to fail.
  const std::string instanceName = std::string(kMprisBusName) + ".instance" + std::to_string(::getpid());
  // Set when the plain name is already taken, so OnNameLost will not try the instance name a
  // second time. A failed or timed-out query counts as unowned, so the plain name is then tried
  // and OnNameLost handles a refusal.
  triedInstanceName_ = NameHasOwner(kMprisBusName);
  OwnName(triedInstanceName_ ? instanceName : kMprisBusName);
  return true;
}

bool MprisService::NameHasOwner(const std::string& name) {
  constexpr int kTimeoutMs = 1000;
  // A blocking call with a one-second limit, made once during Start on the UI thread.
  GVariant* reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner",
                                                g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"),
                                                G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, nullptr);
  if (reply == nullptr) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned != FALSE;
}

void MprisService::OwnName(const std::string& name) {
  // DO_NOT_QUEUE makes the bus refuse at once when the name is held, which triggers OnNameLost
  // instead of leaving this request waiting in the queue for the name.
  nameOwner_ = g_bus_own_name_on_connection(connection_, name.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                            &MprisService::OnNameAcquired, &MprisService::OnNameLost, this, nullptr);
}

void MprisService::OnNameAcquired(GDBusConnection*, const gchar* name, gpointer self) {
  // OwnedName reports this; it stays empty until the bus grants a name.
  static_cast<MprisService*>(self)->ownedName_ = name;
}

// The name was taken between asking and requesting it: the instance name then.
void MprisService::OnNameLost(GDBusConnection* connection, const gchar*, gpointer data) {
  auto* self = static_cast<MprisService*>(data);
  // No retry when there is no connection, when a name was already granted (a later loss is left
  // alone), or when the instance name was already tried: at most one fallback request is ever
  // made.
  if (connection == nullptr || !self->ownedName_.empty() || self->triedInstanceName_) return;
  self->triedInstanceName_ = true;
  // Releases the refused request before OwnName overwrites nameOwner_, so the destructor unowns
  // only the live one.
  g_bus_unown_name(self->nameOwner_);
  self->OwnName(std::string(kMprisBusName) + ".instance" + std::to_string(::getpid()));
}

MprisSnapshot MprisService::Snapshot() {
  // Without a context function, volume, rate, shuffle, repeat and queue length take MprisContext's
  // defaults.
  return TakeMprisSnapshot(player_.NowPlaying(), player_.Status(), context_ ? context_() : MprisContext{});
}

void MprisService::OnPlayerChange(PlayerChange change) {
  // Changes arriving before Start connected, or after it failed, are dropped.
  if (connection_ == nullptr) return;
  // Seeked goes out before the property changes; a seek alone often changes no published property,
  // as Position is not tracked.
  if (change == PlayerChange::kSeeked) EmitSeeked();
  EmitChanges();
}

void MprisService::EmitChanges() {
  // published_ is replaced even when nothing differs, so it always matches the last state
  // compared.
  MprisSnapshot now = Snapshot();
  const std::vector<std::string_view> changed = ChangedPlayerProperties(published_, now);
  published_ = std::move(now);
  if (changed.empty()) return;
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  for (std::string_view name : changed) {
    const std::string key(name);
    // Values come from the new snapshot through SnapshotProperty, the same encoding a Get returns.
    // If Volume moved from 1.0 to 0.5, the signal carries just {"Volume": 0.5}.
    g_variant_builder_add(&properties, "{sv}", key.c_str(), SnapshotProperty(published_, key));
  }
  g_dbus_connection_emit_signal(connection_, nullptr, kMprisObjectPath, "org.freedesktop.DBus.Properties",
                                "PropertiesChanged",
                                g_variant_new("(sa{sv}as)", kPlayerInterface, &properties, nullptr), nullptr);
}

void MprisService::EmitSeeked() {
  g_dbus_connection_emit_signal(connection_, nullptr, kMprisObjectPath, kPlayerInterface, "Seeked",
                                g_variant_new("(x)", Microseconds(player_.PositionSeconds())), nullptr);
}

void MprisService::OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                                const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                                gpointer data) {
  auto* self = static_cast<MprisService*>(data);
  // Any interface other than the root one is treated as Player.
  const bool done = std::string_view(interface) == kRootInterface ? self->CallRootMethod(method)
                                                                   : self->CallPlayerMethod(method, parameters);
  // A false result from the handlers becomes an InvalidArgs error naming the method; true returns
  // an empty reply.
  if (done) {
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                          "%s cannot be done with these arguments", method);
  }
}

bool MprisService::CallRootMethod(const std::string& method) {
  if (method == "Raise") {
    port_.BringMainWindowToFront();
  } else if (method == "Quit") {
    // Quit is posted as the exit command, not carried out inside this callback. Any other root
    // method is answered with success and no action.
    port_.PostCommand(command::kExit, 0);
  }
  return true;
}

bool MprisService::CallPlayerMethod(const std::string& method, GVariant* parameters) {
  // The transport methods are the keys' own commands, so they behave and
  // speak exactly as the keys do.
  static const std::pair<const char*, int> kCommands[] = {
      {"Next", command::kNext},   {"Previous", command::kPrevious}, {"Pause", command::kPause},
      {"PlayPause", command::kPlayPause}, {"Stop", command::kStop}, {"Play", command::kPlay},
  };
  // A matching transport method is posted like the key press and succeeds at once, whatever the
  // player then does with it.
  for (const auto& [name, command] : kCommands) {
    if (method == name) {
      port_.PostCommand(command, 0);
      return true;
    }
  }
  if (method == "Seek") {
    gint64 offset = 0;
    g_variant_get(parameters, "(x)", &offset);
    // MPRIS offsets are microseconds: -5000000 becomes -5.0 s.
    Seek(static_cast<double>(offset) / 1e6);
    return true;
  }
  if (method == "SetPosition") {
    const gchar* trackId = nullptr;
    gint64 position = 0;
    // "&o" borrows the path from the parameters, valid only during this call; SetPosition receives
    // its own std::string copy.
    g_variant_get(parameters, "(&ox)", &trackId, &position);
    SetPosition(trackId != nullptr ? trackId : "", static_cast<double>(position) / 1e6);
    return true;
  }
  if (method == "OpenUri") {
    const gchar* uri = nullptr;
    g_variant_get(parameters, "(&s)", &uri);
    const std::optional<std::string> location = LocationForUri(uri != nullptr ? uri : "");
    // An unsupported scheme or a malformed file URL is reported to the caller as InvalidArgs.
    if (!location) return false;
    // Opening a URI replaces the whole queue with that single location.
    player_.ReplaceQueue({*location}, 0);
    return true;
  }
  return false;
}

// Past the end acts like Next and before the start seeks to the start, as
// MPRIS asks; without seeking (a live stream, nothing open) nothing happens.
void MprisService::Seek(double offsetSeconds) {
  const MprisSnapshot now = Snapshot();
  // A known length is required, since both the past-the-end test and seeking need it.
  if (!now.canSeek || !now.track || !now.track->lengthMicroseconds) return;
  // Landing before the start clamps to 0: at 3 s, an offset of -10 s seeks to 0.
  const double target = std::max(player_.PositionSeconds() + offsetSeconds, 0.0);
  // At 170 s with +20 s on a 180 s item, 190000000 exceeds 180000000, so the next item is asked
  // for instead.
  if (target * 1e6 > static_cast<double>(*now.track->lengthMicroseconds)) {
    port_.PostCommand(command::kNext, 0);
    return;
  }
  player_.SeekTo(target);
}

// Ignored unless it names the item that is open and a point inside it: a
// late call must not move another item.
void MprisService::SetPosition(const std::string& trackId, double seconds) {
  const MprisSnapshot now = Snapshot();
  // The id must match MprisTrackId of the open item, so a call naming an item already closed does
  // nothing.
  if (!now.canSeek || !now.track || now.track->trackId != trackId || !now.track->lengthMicroseconds) return;
  // The end itself is allowed; only points before 0 or past the length are dropped.
  if (seconds < 0 || seconds * 1e6 > static_cast<double>(*now.track->lengthMicroseconds)) return;
  player_.SeekTo(seconds);
}

GVariant* MprisService::OnGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                                      const gchar* property, GError** error, gpointer data) {
  auto* self = static_cast<MprisService*>(data);
  GVariant* value = std::string_view(interface) == kRootInterface ? self->RootProperty(property)
                                                                  : self->PlayerProperty(property);
  // An unknown name on either interface becomes UnknownProperty.
  if (value == nullptr) {
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", property);
  }
  return value;
}

GVariant* MprisService::RootProperty(const std::string& name) const {
  if (name == "CanQuit" || name == "CanRaise") return g_variant_new_boolean(TRUE);
  if (name == "HasTrackList") return g_variant_new_boolean(FALSE);
  if (name == "Identity") return g_variant_new_string("Harkwell");
  if (name == "DesktopEntry") return g_variant_new_string("harkwell");
  // These three schemes match what LocationForUri accepts.
  if (name == "SupportedUriSchemes") return StringList({"file", "http", "https"});
  if (name == "SupportedMimeTypes") {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
    for (const char* type : kMimeTypes) g_variant_builder_add(&builder, "s", type);
    return g_variant_builder_end(&builder);
  }
  return nullptr;
}

GVariant* MprisService::PlayerProperty(const std::string& name) {
  // Position is read live from the player on each Get and never cached or sent in
  // PropertiesChanged; clients follow it through Seeked.
  if (name == "Position") return g_variant_new_int64(Microseconds(player_.PositionSeconds()));
  if (name == "MinimumRate") return g_variant_new_double(kMinimumRate);
  if (name == "MaximumRate") return g_variant_new_double(kMaximumRate);
  // These capabilities are constant, so they sit outside the snapshot and change tracking.
  if (name == "CanPlay" || name == "CanPause" || name == "CanControl") return g_variant_new_boolean(TRUE);
  // Each remaining Get takes a fresh snapshot, not published_, so it reflects the player at the
  // moment of the call.
  return SnapshotProperty(Snapshot(), name);
}

// Static and shared by Get and EmitChanges, so a signal and a read encode a property identically;
// names outside the snapshot give null.
GVariant* MprisService::SnapshotProperty(const MprisSnapshot& now, const std::string& name) {
  if (name == "PlaybackStatus") return g_variant_new_string(now.playbackStatus.c_str());
  if (name == "LoopStatus") return g_variant_new_string(now.loopStatus.c_str());
  if (name == "Rate") return g_variant_new_double(now.rate);
  if (name == "Shuffle") return g_variant_new_boolean(now.shuffle);
  if (name == "Metadata") return MetadataVariant(now);
  if (name == "Volume") return g_variant_new_double(now.volume);
  if (name == "CanGoNext") return g_variant_new_boolean(now.canGoNext);
  if (name == "CanGoPrevious") return g_variant_new_boolean(now.canGoPrevious);
  if (name == "CanSeek") return g_variant_new_boolean(now.canSeek);
  return nullptr;
}

gboolean MprisService::OnSetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                                     const gchar* property, GVariant* value, GError** error, gpointer data) {
  auto* self = static_cast<MprisService*>(data);
  // Only Player properties are writable. After a successful write, EmitChanges compares against
  // published_ and announces whatever the player already reflects.
  if (std::string_view(interface) == kPlayerInterface && self->SetPlayerProperty(property, value)) {
    self->EmitChanges();
    return TRUE;
  }
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "%s cannot take this value", property);
  return FALSE;
}

bool MprisService::SetPlayerProperty(const std::string& name, GVariant* value) {
  // Read once, before anything is posted, so shuffle and repeat are compared with the state at the
  // time of the call.
  const MprisContext context = context_ ? context_() : MprisContext{};
  if (name == "Volume") {
    const double volume = g_variant_get_double(value);
    if (!std::isfinite(volume)) return false;
    // Negative volumes become 0; no upper limit is applied here.
    player_.SetVolume(std::max(volume, 0.0));
    return true;
  }
  if (name == "Rate") {
    const double rate = g_variant_get_double(value);
    // A rate of 0 is not a speed; MPRIS leaves it to the player to refuse.
    if (!std::isfinite(rate) || rate <= 0) return false;
    // Outside the range a rate is clamped, not refused: 8.0 becomes 4.0 and 0.1 becomes 0.25.
    player_.SetRate(std::clamp(rate, kMinimumRate, kMaximumRate));
    return true;
  }
  if (name == "Shuffle") {
    // Shuffle is a toggle command, so it is posted only when the wanted value differs; asking for
    // the current value does nothing and still succeeds.
    if (static_cast<bool>(g_variant_get_boolean(value)) != context.shuffle) port_.PostCommand(command::kShuffle, 0);
    return true;
  }
  if (name == "LoopStatus") {
    const std::optional<int> wanted = RepeatModeForLoopStatus(g_variant_get_string(value, nullptr));
    if (!wanted) return false;
    // The repeat key cycles off, track, all.
    for (int step = (*wanted - context.repeatMode + 3) % 3; step > 0; --step) {
      port_.PostCommand(command::kRepeat, 0);
    }
    return true;
  }
  return false;
}

}  // namespace harkwell
