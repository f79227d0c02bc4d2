// The settings record: the in-memory value of every option of the settings
// file. Filled at start-up, changed by user actions, read by every subsystem.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace harkwell {

inline constexpr int kSeekAmountCount = 12;       // Seek1s .. Seek10t
inline constexpr int kStreamEffectCount = 4;      // Volume, Pitch, Tempo, Rate
inline constexpr int kDspParameterCount = 34;     // effect parameters 4..37
inline constexpr int kFirstDspParameter = 4;
inline constexpr int kRecentFilesLimit = 10;

// The public hosts of the web services, as the settings file's defaults.
namespace service_defaults {
inline constexpr const char* kRadioBrowserServers =
    "https://de1.api.radio-browser.info,https://de2.api.radio-browser.info,https://fi1.api.radio-browser.info";
inline constexpr const char* kTuneInBase = "http://opml.radiotime.com";
inline constexpr const char* kIHeartBase = "https://api.iheart.com";
inline constexpr const char* kITunesSearchBase = "https://itunes.apple.com";
inline constexpr const char* kYouTubeApiBase = "https://www.googleapis.com";
inline constexpr const char* kYouTubeWebBase = "https://www.youtube.com";
inline constexpr const char* kYouTubeDomains = "youtube.com,www.youtube.com,m.youtube.com,music.youtube.com,youtu.be";
inline constexpr const char* kUpdateApiBase = "https://api.github.com";
inline constexpr const char* kUpdateWebBase = "https://github.com";
inline constexpr const char* kUpdateRepository = "Brackenlee/Harkwell";
}  // namespace service_defaults

struct Settings {
  // Playback
  std::string deviceName;
  int deviceIndex = -1;  // not stored: the engine picks it from deviceName
  int rewindOnPauseMs = 0;
  bool allowAmplify = false;
  bool rememberState = false;
  int rememberPosMinutes = 0;
  bool bringToFront = true;
  bool minimizeToTray = true;
  bool loadFolder = false;
  bool registerFileTypes = false;
  double volumeStep = 0.02;  // fraction, 0.01..0.25
  bool showTitleInWindow = true;
  double volume = 1.0;  // fraction, 0..1 (0..4 with allowAmplify)
  double pitchSemitones = 0.0;
  double tempoPercent = 0.0;
  double rate = 1.0;
  bool shuffle = false;
  bool autoAdvance = true;
  int repeatMode = 0;  // 0 off, 1 track, 2 all
  bool playlistFollow = true;
  bool checkForUpdates = true;
  bool allowMultipleInstances = false;

  // Advanced
  int bufferSizeMs = 500;
  int updatePeriodMs = 100;
  int tempoAlgorithm = 0;  // 0 SoundTouch, 1 Speedy, 2 Signalsmith
  bool legacyVolume = false;
  bool disableBatchDelay = false;
  double eqBassFrequencyHz = 50.0;
  double eqMidFrequencyHz = 1000.0;
  double eqTrebleFrequencyHz = 12000.0;

  // SoundTouch
  bool soundTouchAntiAliasFilter = true;
  int soundTouchAntiAliasFilterLength = 32;
  bool soundTouchQuickAlgorithm = false;
  int soundTouchSequenceMs = 82;
  int soundTouchSeekWindowMs = 28;
  int soundTouchOverlapMs = 8;
  bool soundTouchPreventClick = false;
  int soundTouchAlgorithm = 1;

  // Speedy and Signalsmith
  bool speedyNonlinearSpeedup = true;
  int signalsmithPreset = 0;  // 0 default, 1 cheaper
  int signalsmithTonalityLimitHz = 0;  // 0 automatic

  // MIDI
  std::string soundFont;
  int midiMaxVoices = 128;
  bool midiSincInterpolation = false;

  // YouTube
  std::string ytdlpPath;  // detected anew at every load
  std::string apiKey;     // plain text in memory only
  bool youtubeVideoMode = false;

  // Downloads and recording
  std::string downloadsPath;
  bool downloadsOrganizeByFeed = false;
  std::string recordingPath;
  std::string recordingTemplate = "%Y-%m-%d_%H-%M-%S";
  int recordingFormat = 0;  // 0 WAV, 1 MP3, 2 OGG, 3 FLAC
  int recordingBitrateKbps = 192;

  // Speech
  bool speakTrackChange = false;
  bool speakVolume = true;
  bool speakEffect = true;

  // Movement: seek amounts 0..11 (1 s, 5 s, 10 s, 30 s, 1 min, 5 min, 10 min,
  // 30 min, 1 h, 1 track, 5 tracks, 10 tracks)
  std::array<bool, kSeekAmountCount> seekAmountEnabled{false, true, false, false, false, false,
                                                        false, false, false, false, false, false};
  bool chapterSeek = true;
  int currentSeek = 1;

  // Effects: stream effects 0..3 (volume, pitch, tempo, rate) in the cycle
  int reverbAlgorithm = 0;  // 0 off, 1 Freeverb, 2 DX8 reverb, 3 I3DL2 reverb
  std::array<bool, kStreamEffectCount> streamEffectEnabled{true, false, false, false};
  int currentEffect = 0;
  int rateStepMode = 0;  // 0 linear, 1 semitones

  // Video: read when the video player is created
  bool videoHardwareDecoding = true;  // mpv's hwdec "auto", else "no"
  std::string videoOutput = "gpu";    // mpv's output list; X11's output is added as the fallback

  // Services: the base URL (scheme, host, optional port) of each web
  // service the program talks to; settings, so that tests and mirrors can
  // point them elsewhere. Defaults in service_defaults.
  std::string radioBrowserServers = service_defaults::kRadioBrowserServers;  // comma-separated, tried in random order
  std::string tuneInBase = service_defaults::kTuneInBase;
  std::string iHeartBase = service_defaults::kIHeartBase;
  std::string iTunesSearchBase = service_defaults::kITunesSearchBase;
  std::string youTubeApiBase = service_defaults::kYouTubeApiBase;
  std::string youTubeWebBase = service_defaults::kYouTubeWebBase;  // watch and playlist links
  std::string youTubeDomains = service_defaults::kYouTubeDomains;  // recognised web and short-link hosts, comma-separated
  std::string updateApiBase = service_defaults::kUpdateApiBase;
  std::string updateWebBase = service_defaults::kUpdateWebBase;
  std::string updateRepository = service_defaults::kUpdateRepository;  // "owner/name"

  // General
  std::string language;  // the code read, or the default UI language when empty

  // Effect settings: DSP effects 1..7 (echo, EQ, compressor, stereo width,
  // centre cancel, convolution, spatial audio) and their parameters.
  bool echoEnabled = false;
  bool eqEnabled = false;
  bool compressorEnabled = false;
  bool stereoWidthEnabled = false;
  bool centerCancelEnabled = false;
  bool convolutionEnabled = false;
  bool spatialAudioEnabled = false;
  std::string convolutionImpulseResponse;
  // Effect parameters 4..37; unset means "the parameter's default".
  std::array<std::optional<double>, kDspParameterCount> dspParameters{};

  std::vector<std::string> recentFiles;  // in menu order; the first 10 are saved

  // Bookkeeping for ApiKey, not an option: the protected text found in or
  // last written to the file, and the key it stands for. Lets a save keep a
  // stored value it could not read instead of overwriting it with nothing.
  std::string apiKeyStoredText;
  std::string apiKeyStoredPlain;

  friend bool operator==(const Settings&, const Settings&) = default;
};

}  // namespace harkwell
