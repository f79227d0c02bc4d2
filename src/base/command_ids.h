// The numbers that travel to the main window: commands, window messages and
// timers. They are fixed: menus, keys, hotkeys and stored settings use them.
#pragma once

namespace harkwell {

namespace command {
// The command table uses these numbers as literals, not through these names, so changing a value
// here means changing the matching rows in kCommands, kKeyBindings, the menu and kHotkeyActions
// too.
inline constexpr int kOpenFiles = 101;
inline constexpr int kExit = 102;
inline constexpr int kOptions = 103;
inline constexpr int kOpenUrl = 104;
inline constexpr int kYouTube = 105;
inline constexpr int kHideToTray = 106;
inline constexpr int kRadio = 107;
inline constexpr int kSchedule = 108;
inline constexpr int kLoadedPlugins = 109;
inline constexpr int kAddFolder = 110;
inline constexpr int kPlaylist = 111;
inline constexpr int kCheckForUpdates = 112;
inline constexpr int kAddStreamToFavorites = 113;
inline constexpr int kReadme = 114;
// These numbers are reached from the Help menu, alongside kReadme, kCheckForUpdates and
// kLoadedPlugins.
inline constexpr int kTestYouTubePlayback = 118;
inline constexpr int kClearYouTubeCache = 119;
inline constexpr int kAuditDialogLayout = 120;
// The 201..221 range covers transport, volume, spoken time and seek-unit commands. Its owners in
// the command table are "audio", "media" and "app".
inline constexpr int kPlayPause = 201;
inline constexpr int kStop = 202;
inline constexpr int kPrevious = 203;
inline constexpr int kNext = 204;
inline constexpr int kSeekBackward = 205;
inline constexpr int kSeekForward = 206;
inline constexpr int kVolumeUp = 207;
inline constexpr int kVolumeDown = 208;
inline constexpr int kSpeakElapsed = 209;
inline constexpr int kSpeakRemaining = 210;
inline constexpr int kSpeakTotal = 211;
inline constexpr int kPlay = 212;
inline constexpr int kPause = 213;
// Bound only as a hotkey action in the command table, with no key in kKeyBindings.
inline constexpr int kSpeakNowPlayingHotkey = 214;
inline constexpr int kShuffle = 215;
inline constexpr int kBeginning = 216;
inline constexpr int kJumpToTime = 217;
inline constexpr int kMute = 218;
inline constexpr int kRepeat = 219;
inline constexpr int kPreviousSeekUnit = 220;
inline constexpr int kNextSeekUnit = 221;
// The seven numbers 230..236 are one route in the command table. Their order must stay previous,
// next, increase, decrease, default, minimum, maximum.
inline constexpr int kPreviousEffect = 230;
inline constexpr int kNextEffect = 231;
inline constexpr int kIncreaseEffect = 232;
inline constexpr int kDecreaseEffect = 233;
inline constexpr int kEffectDefault = 234;
inline constexpr int kEffectMinimum = 235;
inline constexpr int kEffectMaximum = 236;
inline constexpr int kDeviceMenu = 237;
inline constexpr int kPresetMenu = 238;
// Per the hotkey action names, 240..243 toggle volume, pitch, tempo and rate in the effect cycle.
// Ctrl+1..Ctrl+4 send them.
inline constexpr int kToggleVolume = 240;       // 240..243 stream effects
// Per the hotkey action names, 244..249 are reverb, echo, EQ, compressor, stereo width and centre
// cancel. Ctrl+5..Ctrl+9 and Ctrl+0 send them.
inline constexpr int kToggleReverb = 244;       // 244..249 DSP effects
inline constexpr int kSpeakSeekUnit = 250;
inline constexpr int kToggle3dAudio = 251;
inline constexpr int kToggleConvolution = 252;
// The unmodified digit keys map in order: '0' sends 260 (file name) and '9' sends 269 (duration).
inline constexpr int kSpeakFileName = 260;      // 260..269 spoken information
// Shift+1 sends 270 and Shift+0 sends 279.
inline constexpr int kShowTitle = 270;          // 270..279 tag dialog
// The tray numbers 700..702 are owned by "app". Of them, only kToggleWindow is a hotkey action.
inline constexpr int kTrayRestore = 700;
inline constexpr int kTrayExit = 701;
inline constexpr int kToggleWindow = 702;
inline constexpr int kAddBookmark = 800;
inline constexpr int kBookmarks = 801;
inline constexpr int kRecord = 820;
inline constexpr int kPodcasts = 940;
inline constexpr int kSongHistory = 990;
inline constexpr int kFullscreen = 1200;
inline constexpr int kCycleSubtitles = 1201;
inline constexpr int kLoadSubtitle = 1202;
inline constexpr int kSubtitlesOff = 1203;
inline constexpr int kCycleAudioTrack = 1240;
inline constexpr int kCycleAspectRatio = 1270;
inline constexpr int kScreenshot = 1280;
// A handler recovers the device from the command minus kDeviceFirst, so at most 100 devices fit
// the range.
inline constexpr int kDeviceFirst = 5000;       // 5000..5099 audio devices
inline constexpr int kDeviceLast = 5099;
// Ten slots, one per recent file, each found as the command minus kRecentFirst.
inline constexpr int kRecentFirst = 6000;       // 6000..6009 recent files
inline constexpr int kRecentLast = 6009;
// Load and delete each span 100 numbers and sit next to each other. Command minus 7000 or minus
// 7100 gives the same preset slot.
inline constexpr int kPresetLoadFirst = 7000;   // 7000..7099
inline constexpr int kPresetLoadLast = 7099;
inline constexpr int kPresetDeleteFirst = 7100; // 7100..7199
inline constexpr int kPresetDeleteLast = 7199;
// A single number just above the delete range.
inline constexpr int kPresetSave = 7200;
}  // namespace command

namespace message {
// Window message numbers, a space separate from the command numbers above, routed through
// MessageRoute rather than CommandRoute.
inline constexpr int kSpeechQueued = 1025;
inline constexpr int kStreamTitle = 1027;
inline constexpr int kPlaylistFollow = 1028;
inline constexpr int kYouTubeAudioReady = 1029;
inline constexpr int kTrayIcon = 1034;
inline constexpr int kEpisodeDownloadDone = 1125;
inline constexpr int kUpdateCheckDone = 1224;
inline constexpr int kUpdateDownloadDone = 1225;
}  // namespace message

// The program's own dialogs, by the numbers UiPort::ShowDialog takes.
namespace dialog {
// kOptions here (500) differs from command::kOptions (103): one opens the dialog, the other is the
// dialog's number for UiPort::ShowDialog.
inline constexpr int kOptions = 500;
inline constexpr int kAssignHotkey = 600;
inline constexpr int kYouTube = 750;
inline constexpr int kBookmarks = 810;
inline constexpr int kRadio = 850;
inline constexpr int kStation = 860;  // Add Radio Station / Edit Station
inline constexpr int kScheduler = 870;
inline constexpr int kScheduledEvent = 880;  // Add/Edit Scheduled Event
inline constexpr int kTextViewer = 910;
inline constexpr int kPlaylistManager = 930;
inline constexpr int kPodcasts = 950;
inline constexpr int kAddPodcast = 970;
inline constexpr int kSongHistory = 991;
inline constexpr int kUpdateProgress = 995;
}  // namespace dialog

namespace timer {
// Timer identifiers, routed through TimerRoute. The periods below are in milliseconds.
inline constexpr int kStatus = 400;
inline constexpr int kHandover = 401;
inline constexpr int kScheduler = 402;
inline constexpr int kScheduleEnd = 403;
inline constexpr int kCursor = 410;

// Runs four times a second.
inline constexpr int kStatusPeriodMs = 250;
inline constexpr int kHandoverDelayMs = 300;
// Runs once a minute.
inline constexpr int kSchedulerPeriodMs = 60000;
// Three seconds.
inline constexpr int kCursorDelayMs = 3000;
}  // namespace timer

}  // namespace harkwell
