// The program's modules in creation order. The decoding stack's modules
// (audio engine, effects, recording, player) join later: see media_stack.h.
#include "app/program_modules.h"

#include "app/shell_module.h"
#include "bookmarks/bookmarks_module.h"
#include "db/database_module.h"
#include "desktop/tray_module.h"
#include "history/song_history_module.h"
#include "hotkeys/hotkeys_module.h"
#include "mpris/mpris_module.h"
#include "options/options_module.h"
#include "platform/x11_key_grabber.h"
#include "playlist/play_order_module.h"
#include "playlist_manager/playlist_manager_module.h"
#include "podcasts/net_web_fetch.h"
#include "podcasts/podcasts_module.h"
#include "radio/radio_module.h"
#include "scheduler/scheduler_module.h"
#include "speech/speech_module.h"
#include "speech/speech_output.h"
#include "update/update_module.h"
#include "video/video_module.h"
#include "youtube/youtube_module.h"

namespace harkwell {

// Each module is built and handed to the set in the order of these calls. The speech output passed
// in ends up owned by the speech module, so the caller can no longer use it after this call.
void CreateProgramModules(ProgramServices& services, std::unique_ptr<SpeechOutput> speechOutput,
                          const std::filesystem::path& dataFolder, ModuleSet& modules) {
  // The speech module is the only one here given the UI port alone rather than the whole services
  // bundle, together with the speech output moved in.
  modules.Add(std::make_unique<SpeechModule>(services.port, std::move(speechOutput)));
  // The database module takes only the data folder, not the services.
  modules.Add(std::make_unique<DatabaseModule>(dataFolder));
  modules.Add(std::make_unique<ShellModule>(services));
  modules.Add(std::make_unique<BookmarksModule>(services));
  modules.Add(std::make_unique<PlayOrderModule>(services));
  modules.Add(std::make_unique<PlaylistManagerModule>(services));
  modules.Add(std::make_unique<SongHistoryModule>(services));
  modules.Add(std::make_unique<RadioModule>(services));
  modules.Add(std::make_unique<SchedulerModule>(services));
  modules.Add(std::make_unique<YouTubeModule>(services));
  modules.Add(std::make_unique<VideoModule>(services));
  // Three modules also receive a collaborator made here. The podcasts module gets a network
  // fetcher, the update module a setup worked out from the executable's folder, and the hotkeys
  // module the desktop's key grabber.
  modules.Add(std::make_unique<PodcastsModule>(services, NetWebFetch()));
  modules.Add(std::make_unique<UpdateModule>(services, UpdateSetup::ForProgram(services.executableDirectory)));
  modules.Add(std::make_unique<HotkeysModule>(services, CreateDesktopKeyGrabber()));
  modules.Add(std::make_unique<MprisModule>(services));
  modules.Add(std::make_unique<OptionsModule>(services));
  modules.Add(std::make_unique<TrayModule>(services));
}

}  // namespace harkwell
