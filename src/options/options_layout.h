// The Options dialog as data: its 13 pages, and on each page its controls in
// creation order, each label right before the control it names (the toolkit
// links a label to the control created after it, and the screen reader
// reads the two together). The dialog, the layout audit and the tests walk
// this table.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace harkwell {

enum class OptionsControlKind {
  kLabel,         // static text; names the next control when that one is an input
  kCheck,
  kChoice,        // a list of fixed entries (wxChoice)
  kSpin,          // a whole number with arrows
  kNumber,        // a whole number typed in a field, taken only when in range
  kDecimal,       // a number with decimals typed in a field, taken only when in range
  kText,
  kPassword,
  kReadOnlyText,
  kButton,
  kList,
};

struct OptionsControl {
  int id;
  OptionsControlKind kind;
  std::string_view text;  // English catalogue key of a label, check box or button; empty for fields
};

struct OptionsPage {
  std::string_view label;  // the tab's English catalogue key
  std::vector<OptionsControl> controls;
};

// The control numbers the dialog's code refers to by name.
namespace options_control {
inline constexpr int kDialog = 500;
inline constexpr int kTabs = 501;
inline constexpr int kOutputDevice = 502;
inline constexpr int kAllowAmplify = 503;
inline constexpr int kRememberState = 504;
inline constexpr int kRememberPosition = 505;
inline constexpr int kVolumeStep = 506;
inline constexpr int kShowTitle = 507;
inline constexpr int kBringToFront = 531;
inline constexpr int kLoadFolder = 532;
inline constexpr int kMinimizeToTray = 539;
inline constexpr int kRegisterFileTypes = 548;
inline constexpr int kAutoAdvance = 901;
inline constexpr int kPlaylistFollow = 904;
inline constexpr int kCheckForUpdates = 998;
inline constexpr int kMultipleInstances = 999;
inline constexpr int kRewindOnPause = 902;
inline constexpr int kLanguage = 1310;
inline constexpr int kRecordingPath = 830;
inline constexpr int kRecordingBrowse = 831;
inline constexpr int kRecordingTemplate = 832;
inline constexpr int kRecordingFormat = 833;
inline constexpr int kRecordingBitrate = 834;
inline constexpr int kDownloadsPath = 980;
inline constexpr int kDownloadsBrowse = 981;
inline constexpr int kOrganizeByFeed = 982;
inline constexpr int kSpeakTrackChange = 840;
inline constexpr int kSpeakVolume = 841;
inline constexpr int kSpeakEffect = 842;
inline constexpr int kChapterSeek = 900;
inline constexpr int kHotkeysEnabled = 544;
inline constexpr int kHotkeyList = 540;
inline constexpr int kHotkeyAdd = 541;
inline constexpr int kHotkeyEdit = 542;
inline constexpr int kHotkeyRemove = 543;
inline constexpr int kRateStepMode = 554;
inline constexpr int kReverbAlgorithm = 560;
inline constexpr int kSpatialAudio = 566;
inline constexpr int kConvolution = 920;
inline constexpr int kImpulseResponseFile = 921;
inline constexpr int kImpulseResponseBrowse = 922;
inline constexpr int kBufferSize = 570;
inline constexpr int kUpdatePeriod = 571;
inline constexpr int kTempoAlgorithm = 572;
inline constexpr int kEqBass = 573;
inline constexpr int kEqMid = 574;
inline constexpr int kEqTreble = 575;
inline constexpr int kLegacyVolume = 576;
inline constexpr int kDisableBatchDelay = 577;
inline constexpr int kResetOrder = 578;
inline constexpr int kApiKey = 762;
inline constexpr int kAntiAliasFilter = 580;
inline constexpr int kAntiAliasLength = 581;
inline constexpr int kQuickAlgorithm = 582;
inline constexpr int kSequenceMs = 583;
inline constexpr int kSeekWindowMs = 584;
inline constexpr int kOverlapMs = 585;
inline constexpr int kPreventClick = 586;
inline constexpr int kInterpolation = 587;
inline constexpr int kNonlinearSpeedup = 610;
inline constexpr int kSignalsmithPreset = 615;
inline constexpr int kTonalityLimit = 616;
inline constexpr int kSoundFont = 620;
inline constexpr int kSoundFontBrowse = 621;
inline constexpr int kMaxVoices = 622;
inline constexpr int kSincInterpolation = 623;
// Seek amounts 0..11 in the order of the settings file.
inline constexpr int kSeekAmounts[] = {510, 511, 512, 513, 514, 515, 516, 545, 546, 517, 518, 519};
// Stream effects 0..3: volume, pitch, tempo, rate.
inline constexpr int kStreamEffects[] = {550, 551, 552, 553};
// DSP effects 1..5: echo, equaliser, compressor, stereo width, centre cancel.
inline constexpr int kDspSwitches[] = {561, 562, 563, 564, 565};
}  // namespace options_control

inline constexpr int kOptionsPageCount = 13;
inline constexpr int kHotkeysPage = 5;

const std::vector<OptionsPage>& OptionsPages();
// The page and entry of control `id`; nullptr for a number not in the dialog.
const OptionsControl* FindOptionsControl(int id, int* page = nullptr);
// Input controls take values; labels and buttons do not.
bool IsInputControl(OptionsControlKind kind);

}  // namespace harkwell
