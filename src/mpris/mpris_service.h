// The MPRIS 2 service: org.mpris.MediaPlayer2.harkwell on the session bus
// (a second copy of the program takes ".instance<pid>"), with the root and
// Player interfaces. It runs in the GLib main loop the toolkit already
// drives, on the UI thread: no thread of its own. Methods become the same
// commands the keys send; properties are read from the player when asked,
// and PropertiesChanged and Seeked follow the player's changes.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

#include "base/player_control.h"
#include "base/ui_port.h"
#include "mpris/mpris_state.h"

namespace harkwell {

inline constexpr const char* kMprisBusName = "org.mpris.MediaPlayer2.harkwell";
inline constexpr const char* kMprisObjectPath = "/org/mpris/MediaPlayer2";

class MprisService {
 public:
  MprisService(PlayerControl& player, UiPort& port, std::function<MprisContext()> context);
  ~MprisService();
  MprisService(const MprisService&) = delete;
  MprisService& operator=(const MprisService&) = delete;

  // Connects to the bus at `address` (a D-Bus address), publishes the
  // object and asks for the name. False when the bus cannot be reached.
  bool Start(const std::string& address);
  // The player's change notifications.
  void OnPlayerChange(PlayerChange change);
  // The bus name owned so far; empty until the bus has granted one.
  const std::string& OwnedName() const { return ownedName_; }

 private:
  static void OnMethodCall(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                           const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                           gpointer self);
  static GVariant* OnGetProperty(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                                 const gchar* property, GError** error, gpointer self);
  static gboolean OnSetProperty(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                                const gchar* property, GVariant* value, GError** error, gpointer self);
  static void OnNameAcquired(GDBusConnection*, const gchar* name, gpointer self);
  static void OnNameLost(GDBusConnection*, const gchar* name, gpointer self);
  void OwnName(const std::string& name);
  bool NameHasOwner(const std::string& name);

  bool CallRootMethod(const std::string& method);
  bool CallPlayerMethod(const std::string& method, GVariant* parameters);
  GVariant* RootProperty(const std::string& name) const;
  GVariant* PlayerProperty(const std::string& name);
  static GVariant* SnapshotProperty(const MprisSnapshot& snapshot, const std::string& name);
  bool SetPlayerProperty(const std::string& name, GVariant* value);
  void Seek(double offsetSeconds);
  void SetPosition(const std::string& trackId, double seconds);
  MprisSnapshot Snapshot();
  void EmitChanges();
  void EmitSeeked();

  PlayerControl& player_;
  UiPort& port_;
  std::function<MprisContext()> context_;
  GDBusConnection* connection_ = nullptr;
  GDBusNodeInfo* introspection_ = nullptr;
  unsigned rootRegistration_ = 0;
  unsigned playerRegistration_ = 0;
  unsigned nameOwner_ = 0;
  bool triedInstanceName_ = false;
  std::string ownedName_;
  MprisSnapshot published_;
};

}  // namespace harkwell
