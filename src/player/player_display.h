// The status bar and the window title: refreshed four times a second and
// after every action, from what plays now.
#pragma once

#include "base/ui_port.h"
#include "player/media_session.h"
#include "player/transport.h"

namespace harkwell::audio {
class Recorder;
}

namespace harkwell {

class PlayerDisplay {
 public:
  PlayerDisplay(UiPort& port, const Settings& settings, const PlayQueue& queue, const MediaSession& session,
                const Transport& transport, const audio::Recorder& recorder);

  // Nothing while an open is in progress: the texts would describe neither item.
  void RefreshStatus();
  void RefreshTitle();
  // The tag source's bitrate, else the one read at opening, else the
  // station's announced bitrate; 0 when none is known.
  int CurrentBitrate() const;

 private:
  UiPort& port_;
  const Settings& settings_;
  const PlayQueue& queue_;
  const MediaSession& session_;
  const Transport& transport_;
  const audio::Recorder& recorder_;
};

}  // namespace harkwell
