// The command set as data: numbers, owners, keys, menus and hotkey actions.
#include "base/command_table.h"

#include <algorithm>

#include "base/command_ids.h"

namespace harkwell {
namespace {

// Rows are in ascending order and never overlap. A row with first < last stands for every number
// in between, so 245 belongs to the 244..249 row. FindCommand returns the first row that contains
// the number.
constexpr CommandInfo kCommands[] = {
    {101, 101, "playlist", "Open files, replace the queue, play"},
    {102, 102, "app", "Exit"},
    {103, 103, "options", "Options dialog"},
    {104, 104, "playlist", "Open URL, replace the queue, play"},
    {105, 105, "youtube", "YouTube search dialog"},
    {106, 106, "app", "Hide to tray"},
    {107, 107, "radio", "Internet radio dialog"},
    {108, 108, "scheduler", "Scheduler dialog"},
    {109, 109, "audio", "Loaded plug-ins report"},
    {110, 110, "playlist", "Add folder"},
    {111, 111, "playlist", "Playlist manager"},
    {112, 112, "update", "Check for updates now"},
    {113, 113, "radio", "Add the playing stream to the radio favourites"},
    {114, 114, "app", "Open the readme"},
    {118, 118, "youtube", "YouTube playback diagnostics"},
    {119, 119, "youtube", "Clear the YouTube audio cache"},
    {120, 120, "options", "Dialog layout audit"},
    {201, 201, "audio", "Play/Pause"},
    {202, 202, "audio", "Stop"},
    {203, 203, "audio", "Previous"},
    {204, 204, "audio", "Next"},
    {205, 205, "audio", "Seek backward by the current seek unit"},
    {206, 206, "audio", "Seek forward by the current seek unit"},
    {207, 207, "audio", "Volume up"},
    {208, 208, "audio", "Volume down"},
    {209, 209, "audio", "Speak elapsed time"},
    {210, 210, "audio", "Speak remaining time"},
    {211, 211, "audio", "Speak total time"},
    {212, 212, "audio", "Play"},
    {213, 213, "audio", "Pause"},
    {214, 214, "media", "Speak now playing"},
    {215, 215, "app", "Toggle shuffle"},
    {216, 216, "audio", "Go to the beginning"},
    {217, 217, "audio", "Jump to time dialog"},
    {218, 218, "audio", "Toggle mute"},
    {219, 219, "app", "Cycle repeat mode"},
    {220, 220, "audio", "Previous seek unit"},
    {221, 221, "audio", "Next seek unit"},
    {230, 236, "audio/effects", "Effect cycle: previous, next, increase, decrease, default, minimum, maximum"},
    {237, 237, "audio", "Audio device menu"},
    {238, 238, "audio/effects", "Effect preset menu"},
    {240, 243, "audio/effects", "Toggle volume, pitch, tempo, rate in the effect cycle"},
    {244, 249, "audio/effects", "Toggle reverb, echo, EQ, compressor, stereo width, centre cancel"},
    {250, 250, "audio", "Speak the current seek unit"},
    {251, 251, "audio/effects", "Toggle 3D audio"},
    {252, 252, "audio/effects", "Toggle convolution reverb"},
    {260, 269, "media", "Speak file name, title, artist, album, year, track, genre, comment, format, duration"},
    {270, 279, "media", "Show a tag in the tag dialog"},
    {700, 700, "app", "Restore the window"},
    {701, 701, "app", "Exit"},
    {702, 702, "app", "Toggle window visibility"},
    {800, 800, "db", "Add a bookmark"},
    {801, 801, "db", "Bookmarks dialog"},
    {820, 820, "audio", "Start or stop recording"},
    {940, 940, "podcasts", "Podcasts dialog"},
    {990, 990, "history", "Song history dialog"},
    {1200, 1200, "video", "Toggle fullscreen video"},
    {1201, 1201, "video", "Cycle subtitles"},
    {1202, 1202, "video", "Load a subtitle file"},
    {1203, 1203, "video", "Subtitles off"},
    {1240, 1240, "video", "Cycle audio track"},
    {1270, 1270, "video", "Cycle aspect ratio"},
    {1280, 1280, "video", "Take a screenshot"},
    {5000, 5099, "audio", "Switch to audio device (command - 5000)"},
    {6000, 6009, "app", "Play recent file (command - 6000)"},
    {7000, 7099, "audio/effects", "Load effect preset (command - 7000)"},
    {7100, 7199, "audio/effects", "Delete effect preset (command - 7100)"},
    {7200, 7200, "audio/effects", "Save the current effects as a new preset"},
};

// Order matters where two rows could match: the first wins.
constexpr KeyBinding kKeyBindings[] = {
    {kCtrl, 'O', 101}, {kCtrl, ',', 103}, {kCtrl, 'U', 104}, {kCtrl, 'Y', 105},
    {kCtrl, 'H', 106}, {kCtrl, 'R', 107}, {kCtrl, 'S', 108},
    {kCtrl | kShift, 'O', 110}, {kCtrl, 'P', 111}, {kCtrl, 'D', 113},
    {kNoModifier, kKeySpace, 201}, {kNoModifier, 'V', 202}, {kNoModifier, 'Z', 203},
    {kNoModifier, 'B', 204}, {kNoModifier, kKeyLeft, 205}, {kNoModifier, kKeyRight, 206},
    {kCtrl, kKeyUp, 207}, {kCtrl, kKeyDown, 208},
    {kCtrl | kShift, 'E', 209}, {kCtrl | kShift, 'R', 210}, {kCtrl | kShift, 'T', 211},
    {kNoModifier, 'X', 212}, {kNoModifier, 'C', 213}, {kNoModifier, 'H', 215},
    {kNoModifier, kKeyHome, 216}, {kNoModifier, 'J', 217}, {kNoModifier, 'U', 218},
    {kNoModifier, 'E', 219}, {kNoModifier, ',', 220}, {kNoModifier, '.', 221},
    {kNoModifier, '[', 230}, {kNoModifier, ']', 231}, {kNoModifier, kKeyUp, 232},
    {kNoModifier, kKeyDown, 233}, {kNoModifier, kKeyBackspace, 234},
    {kCtrl, kKeyHome, 235}, {kCtrl, kKeyEnd, 236},
    {kNoModifier, 'A', 237}, {kNoModifier, 'P', 238},
    {kCtrl, '1', 240}, {kCtrl, '2', 241}, {kCtrl, '3', 242}, {kCtrl, '4', 243},
    {kCtrl, '5', 244}, {kCtrl, '6', 245}, {kCtrl, '7', 246}, {kCtrl, '8', 247},
    {kCtrl, '9', 248}, {kCtrl, '0', 249},
    {kCtrl, '=', 251}, {kCtrl, '-', 252},
    {kNoModifier, '0', 260}, {kNoModifier, '1', 261}, {kNoModifier, '2', 262},
    {kNoModifier, '3', 263}, {kNoModifier, '4', 264}, {kNoModifier, '5', 265},
    {kNoModifier, '6', 266}, {kNoModifier, '7', 267}, {kNoModifier, '8', 268},
    {kNoModifier, '9', 269},
    {kShift, '1', 270}, {kShift, '2', 271}, {kShift, '3', 272}, {kShift, '4', 273},
    {kShift, '5', 274}, {kShift, '6', 275}, {kShift, '7', 276}, {kShift, '8', 277},
    {kShift, '9', 278}, {kShift, '0', 279},
    {kNoModifier, 'M', 800}, {kCtrl, 'M', 801}, {kNoModifier, 'R', 820},
    {kCtrl | kShift, 'P', 940}, {kCtrl | kShift, 'H', 990},
    {kNoModifier, kKeyF11, 1200}, {kCtrl | kShift, 'A', 1240}, {kCtrl | kShift, 'S', 1280},
};

// Builds a plain menu entry. The text after a tab is the shortcut shown next to it, and it must
// agree with kKeyBindings by hand, because nothing ties the two together.
MenuItem Item(int command, std::string_view text) { return {MenuItemKind::Command, command, text}; }
// Same as Item, but the entry can show a check mark. Shuffle (215) is the only one that uses it.
MenuItem Check(int command, std::string_view text) { return {MenuItemKind::CheckCommand, command, text}; }
// Command 0 marks no action, and no row in kCommands starts at 0.
MenuItem Separator() { return {MenuItemKind::Separator, 0, {}}; }

// The four popups appear left to right in the order given. The Recent Files entry has kind
// RecentFiles and command 0, so it carries no command of its own. The texts are the English
// strings that also serve as catalogue keys.
std::vector<MenuPopup> BuildMainMenu() {
  return {
      {"&File",
       {Item(101, "&Open...\tCtrl+O"), Item(110, "Add &Folder...\tCtrl+Shift+O"),
        Item(111, "&Playlist...\tCtrl+P"), Item(104, "Open &URL...\tCtrl+U"), Separator(),
        Item(105, "&YouTube...\tCtrl+Y"), Item(107, "&Radio...\tCtrl+R"),
        Item(113, "&Add Stream to Favorites...\tCtrl+D"), Item(940, "&Podcasts...\tCtrl+Shift+P"),
        Separator(), Item(108, "&Schedule...\tCtrl+S"), Item(990, "Song &History...\tCtrl+Shift+H"),
        Separator(), {MenuItemKind::RecentFiles, 0, "Recent &Files"}, Separator(),
        Item(106, "&Hide to Tray\tCtrl+H"), Item(103, "O&ptions...\tCtrl+,"), Separator(),
        Item(102, "E&xit\tAlt+F4")}},
      {"&Playback",
       {Item(212, "&Play\tX"), Item(213, "Pa&use\tC"), Item(201, "Play/Pause\tSpace"),
        Item(202, "&Stop\tV"), Separator(), Item(203, "P&revious\tZ"), Item(204, "&Next\tB"),
        Check(215, "S&huffle\tH"), Item(219, "R&epeat\tE"), Separator(),
        Item(205, "Seek &Backward\tLeft"), Item(206, "Seek &Forward\tRight"),
        Item(216, "&Beginning\tHome"), Item(217, "&Jump to Time...\tJ"), Separator(),
        Item(207, "Volume &Up\tUp"), Item(208, "Volume &Down\tDown"), Separator(),
        Item(209, "Speak &Elapsed\tCtrl+Shift+E"), Item(210, "Speak &Remaining\tCtrl+Shift+R"),
        Item(211, "Speak &Total\tCtrl+Shift+T")}},
      {"&Video",
       {Item(1200, "&Fullscreen\tF11"), Separator(), Item(1201, "Cycle &Subtitles"),
        Item(1202, "&Load Subtitle File..."), Item(1203, "Subtitles &Off"), Separator(),
        Item(1240, "Cycle &Audio Track"), Item(1270, "Cycle Aspect &Ratio"), Separator(),
        Item(1280, "Take Scr&eenshot")}},
      {"&Help",
       {Item(114, "&Readme"), Separator(), Item(112, "Check for &Updates..."),
        Item(109, "&Loaded Plugins..."), Separator(), Item(118, "&Test YouTube playback"),
        Item(119, "C&lear YouTube cache..."), Separator(), Item(120, "Audit dialog &layout...")}},
  };
}

// A subset of the commands that can be assigned to global hotkeys, in their own order rather than
// numeric order. Every number here appears in kCommands.
constexpr HotkeyAction kHotkeyActions[] = {
    {201, "Play/Pause"}, {212, "Play"}, {213, "Pause"}, {202, "Stop"},
    {203, "Previous Track"}, {204, "Next Track"}, {205, "Seek Backward"},
    {206, "Seek Forward"}, {220, "Previous Seek Unit"}, {221, "Next Seek Unit"},
    {250, "Speak Seek Unit"}, {207, "Volume Up"}, {208, "Volume Down"},
    {209, "Speak Elapsed"}, {210, "Speak Remaining"}, {211, "Speak Total"},
    {214, "Speak Now Playing"}, {230, "Previous Effect"}, {231, "Next Effect"},
    {232, "Increase Effect"}, {233, "Decrease Effect"}, {240, "Toggle Volume"},
    {241, "Toggle Pitch"}, {242, "Toggle Tempo"}, {243, "Toggle Rate"},
    {244, "Toggle Reverb"}, {245, "Toggle Echo"}, {246, "Toggle EQ"},
    {247, "Toggle Compressor"}, {248, "Toggle Stereo Width"}, {249, "Toggle Center Cancel"},
    {252, "Toggle Convolution Reverb"}, {251, "Toggle 3D Audio"}, {702, "Toggle Window"},
    {105, "YouTube Search"}, {820, "Toggle Recording"}, {215, "Toggle Shuffle"},
    {237, "Audio Device Menu"}, {218, "Toggle Mute"},
};

}  // namespace

// Each span views a namespace-scope constexpr array, so it stays valid for the whole program run.
std::span<const CommandInfo> CommandTable() { return kCommands; }
std::span<const KeyBinding> KeyBindings() { return kKeyBindings; }
std::span<const HotkeyAction> HotkeyActions() { return kHotkeyActions; }

// Built once on the first call; C++ makes that static initialisation thread-safe. Later calls
// return the same vector, so references into it stay valid.
const std::vector<MenuPopup>& MainMenu() {
  static const std::vector<MenuPopup> menu = BuildMainMenu();
  return menu;
}

// The first exact match in table order wins, and the modifiers must be equal rather than merely
// included. For example, (kCtrl, 'O') gives 101, (kCtrl|kShift, 'O') gives 110, and (kAlt, 'O')
// gives 0. Keys are compared as stored: upper-case letters, digits, punctuation or a SpecialKey.
int CommandForKey(unsigned modifiers, int key) {
  for (const KeyBinding& binding : kKeyBindings) {
    if (binding.modifiers == modifiers && binding.key == key) return binding.command;
  }
  return 0;
}

// A linear search through the ranges. For example, 245 returns the 244..249 row, and 300 returns
// nullptr because no row has first ≤ 300 ≤ last. The returned pointer points into the static
// table.
const CommandInfo* FindCommand(int command) {
  const auto found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                  [command](const CommandInfo& row) { return command >= row.first && command <= row.last; });
  return found == std::end(kCommands) ? nullptr : &*found;
}

}  // namespace harkwell
