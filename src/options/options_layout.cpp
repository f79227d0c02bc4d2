// The Options dialog's pages and controls.
#include "options/options_layout.h"

namespace harkwell {
namespace {

using K = OptionsControlKind;

// Every call in this table passes a string literal, which lasts for the whole program, so the view
// stored in the returned entry stays valid inside the static page table.
OptionsControl Label(int id, std::string_view text) { return {id, K::kLabel, text}; }
OptionsControl Check(int id, std::string_view text) { return {id, K::kCheck, text}; }
OptionsControl Button(int id, std::string_view text) { return {id, K::kButton, text}; }
// Fields carry no text: the kind alone picks the widget, and the field is named by the label
// placed just before it on its page.
OptionsControl Field(int id, K kind) { return {id, kind, {}}; }

// Builds the 13 pages in tab order. Their indices must match the header's constants: "Global
// Hotkeys" is the sixth entry, index 5, which kHotkeysPage names, and the count must stay equal to
// kOptionsPageCount. Moving or inserting a page means updating both.
std::vector<OptionsPage> BuildPages() {
  // Each entry is {tab key, controls in creation order}. Each input is preceded by the label that
  // names it, for example Label 1000 before choice 502. Some labels are explanatory text followed
  // by another label or a check box, such as 1010 followed by 1011. By the kLabel rule these name
  // nothing. On the Movement page the seek check boxes appear as 510–516, 545, 546, 517–519, which
  // is exactly the order of kSeekAmounts, so settings index 7 is 545 ("3&0 minutes") and index 9
  // is 517 ("1 &track").
  return {
      {"Playback",
       {Label(1000, "&Output device:"), Field(502, K::kChoice),
        Check(503, "&Allow volume above 100%"), Check(504, "&Remember playback state on exit"),
        Label(1001, "Remember p&osition if longer than:"), Field(505, K::kChoice),
        Check(531, "&Bring window to front when opening files"),
        Check(532, "&Load all files in folder when opening single file"),
        Check(539, "&Minimize to system tray"), Check(507, "Show &track name in window title"),
        Check(901, "Auto-ad&vance to next playlist item"), Check(904, "&Follow playback in playlist dialog"),
        Check(998, "Check for &updates on startup"), Check(999, "Allow &multiple instances"),
        Check(548, "Register all supported &file types"),
        Label(903, "Re&wind on pause (ms):"), Field(902, K::kSpin),
        Label(1002, "Volu&me step:"), Field(506, K::kChoice),
        Label(1311, "Lan&guage:"), Field(1310, K::kChoice)}},
      {"Recording",
       {Label(1010, "Record audio output to file. Press R to toggle recording."),
        Label(1011, "&Output folder:"), Field(830, K::kText), Button(831, "&Browse..."),
        Label(1012, "Filename &template:"), Field(832, K::kText),
        Label(1013, "(Uses strftime format: %Y=year, %m=month, %d=day, %H=hour, %M=min, %S=sec)"),
        Label(1014, "&Format:"), Field(833, K::kChoice),
        Label(1015, "&Bitrate:"), Field(834, K::kChoice),
        Label(1016, "(Bitrate only applies to MP3 and OGG formats)")}},
      {"Downloads",
       {Label(1020, "Configure podcast episode download settings."),
        Label(1021, "&Downloads folder:"), Field(980, K::kText), Button(981, "&Browse..."),
        Check(982, "&Organize downloads into folders by feed title")}},
      {"Speech",
       {Label(1030, "Configure speech feedback for various events."),
        Check(840, "&Announce track changes"), Check(841, "Speak &volume when adjusted"),
        Check(842, "Speak &effect value when adjusted")}},
      {"Movement",
       {Label(1040, "Seek amounts (use , and . to cycle):"),
        Check(510, "&1 second"), Check(511, "&5 seconds"), Check(512, "1&0 seconds"), Check(513, "&30 seconds"),
        Check(514, "1 &minute"), Check(515, "5 m&inutes"), Check(516, "10 min&utes"), Check(545, "3&0 minutes"),
        Check(546, "1 &hour"), Check(517, "1 &track"), Check(518, "5 t&racks"), Check(519, "10 trac&ks"),
        Check(900, "1 c&hapter (if available)")}},
      {"Global Hotkeys",
       {Check(544, "&Enable global hotkeys"), Label(1045, "Assigned &hotkeys:"), Field(540, K::kList),
        Button(541, "&Add..."), Button(542, "&Edit..."), Button(543, "&Remove")}},
      {"Effects",
       {Label(1050, "Stream effects ([ ] to cycle, Up/Down to adjust):"),
        Check(550, "&Volume (0-400%)"), Check(551, "&Pitch (-12 to +12 semitones)"),
        Check(552, "&Tempo (-50% to +100%)"), Check(553, "Playback &Rate (0.5x - 2x)"),
        Label(1051, "Step:"), Field(554, K::kChoice),
        Label(1052, "DSP effects (enable to add their parameters to cycle list):"),
        Label(1053, "Re&verb:"), Field(560, K::kChoice),
        Check(561, "&Echo"), Check(562, "E&Q (Bass/Mid/Treble)"), Check(563, "&Compressor"),
        Check(564, "&Stereo Width (0-200%)"), Check(565, "Ce&nter Cancel (-100 to +100%)"),
        Check(566, "&3D Audio (HRTF/Binaural)"), Check(920, "Co&nvolution Reverb"),
        Label(1054, "IR File:"), Field(921, K::kReadOnlyText), Button(922, "&Browse...")}},
      {"Advanced",
       {Label(1060, "Audio buffer settings (changes apply on next file load):"),
        Label(1061, "&Buffer size:"), Field(570, K::kChoice),
        Label(1062, "&Update period:"), Field(571, K::kChoice),
        Label(1063, "Lower values reduce latency but may cause audio glitches."),
        Label(1064, "Tempo/pitch &algorithm (changes apply on next file load):"), Field(572, K::kChoice),
        Label(1065, "EQ frequencies (Hz) - changes apply on next EQ enable:"),
        Label(1066, "Bass (20-500):"), Field(573, K::kDecimal),
        Label(1067, "Mid (200-5k):"), Field(574, K::kDecimal),
        Label(1068, "Treble (2k-20k):"), Field(575, K::kDecimal),
        Check(576, "&Legacy volume (faster, but affects recordings)"),
        Check(577, "Disable &batch delay (only catches one file at a time)"),
        Button(578, "Reset station/podcast &order to alphabetical")}},
      {"YouTube",
       {Label(1071, "YouTube Data &API key (optional, enables search):"), Field(762, K::kPassword),
        Label(1072, "Get an API key from: https://console.cloud.google.com/apis/credentials"),
        Label(1073, "Without API key, yt-dlp will be used for search (slower).")}},
      {"SoundTouch",
       {Label(1080, "SoundTouch settings (changes apply on next file load):"),
        Check(580, "&Anti-alias filter"), Label(1081, "AA filter &length:"), Field(581, K::kChoice),
        Check(582, "&Quick algorithm (lower quality, less CPU)"),
        Check(586, "&Prevent click (reduces artifacts)"),
        Label(1082, "&Interpolation:"), Field(587, K::kChoice),
        Label(1083, "&Sequence (ms):"), Field(583, K::kNumber),
        Label(1084, "See&k window:"), Field(584, K::kNumber),
        Label(1085, "&Overlap:"), Field(585, K::kNumber),
        Label(1086, "(0 = automatic for Sequence/Seek window)")}},
      {"Speedy",
       {Label(1090, "Google Speedy algorithm settings:"),
        Label(1091, "Speedy uses nonlinear speedup optimized for speech."),
        Label(1092, "It compresses vowels more than consonants for clarity."),
        Check(610, "&Enable nonlinear speedup (recommended for speech)")}},
      {"Signalsmith",
       {Label(1100, "Signalsmith Stretch settings (changes apply on next file load):"),
        Label(1101, "&Quality preset:"), Field(615, K::kChoice),
        Label(1102, "&Tonality limit (Hz, 0 = auto):"), Field(616, K::kNumber),
        Label(1103, "Higher tonality limits preserve more harmonics during pitch shift."),
        Label(1104, "Use 0 for automatic, or 4000-8000 for speech, 8000-16000 for music.")}},
      {"MIDI",
       {Label(1110, "MIDI playback settings (BASSMIDI):"),
        Label(1111, "&SoundFont (.sf2/.sf3):"), Field(620, K::kText), Button(621, "&Browse..."),
        Label(1112, "Ma&x voices (polyphony):"), Field(622, K::kNumber),
        Label(1113, "(1-1000, default 128)"), Check(623, "Use s&inc interpolation (higher quality, more CPU)")}},
  };
}

}  // namespace

// Builds the table once, on the first call, through a function-local static whose initialisation
// C++ makes thread-safe. The returned reference, and the pointers FindOptionsControl hands out
// into it, stay valid for the rest of the program because nothing modifies the vector afterwards.
const std::vector<OptionsPage>& OptionsPages() {
  static const std::vector<OptionsPage> pages = BuildPages();
  return pages;
}

// A linear search over every page in order, then every control in order, so the first entry with a
// matching id wins if a number were ever repeated. `page` is written only on a hit: when the
// result is nullptr, the caller's variable keeps whatever it held. For example, id 540 returns the
// list entry and sets *page to 5.
const OptionsControl* FindOptionsControl(int id, int* page) {
  const auto& pages = OptionsPages();
  for (std::size_t p = 0; p < pages.size(); ++p) {
    for (const OptionsControl& control : pages[p].controls) {
      if (control.id != id) continue;
      // The page index fits in an int easily, since the table has 13 pages.
      if (page != nullptr) *page = static_cast<int>(p);
      return &control;
    }
  }
  return nullptr;
}

// Everything except labels and buttons counts as an input, including kReadOnlyText and kList. A
// kind added to the enum later is treated as an input unless it is excluded here.
bool IsInputControl(OptionsControlKind kind) {
  return kind != OptionsControlKind::kLabel && kind != OptionsControlKind::kButton;
}

}  // namespace harkwell
