// The Options dialog's values apart from its controls: filled from the
// settings record when the dialog opens, and taken over when OK is pressed,
// step by step in the dialog's order, with the guarded numbers kept when out
// of range. The dialog only moves these values in and out of its controls.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/audio_options.h"
#include "settings/settings.h"

namespace harkwell {

struct OptionsForm {
  std::map<int, bool> checks;
  std::map<int, int> choices;                          // the selected entry; -1 for none
  std::map<int, std::vector<std::string>> entries;     // every choice's entries, fixed English texts
  std::map<int, std::string> texts;                    // fields, numbers as typed
  std::vector<int> deviceNumbers;                      // the output device choice's entries
  std::vector<int> disabled;                           // controls greyed out at opening
};

// What the dialog opens with. `devices` are the output devices to offer
// (empty before the decoding stack has joined: the stored device is shown
// alone), `currentDevice` the one that plays.
OptionsForm ReadOptions(const Settings& settings, const std::vector<OutputDeviceChoice>& devices, int currentDevice);

// What taking the form over changed beyond the settings record.
struct OptionsOutcome {
  int chosenDevice = -1;  // the output device chosen; -1 when none could be
  bool languageChanged = false;
  bool fileTypesChanged = false;
};

// Takes the form over into `settings` in the dialog's order (steps that
// need the sound output are the stack's, see AudioOptions).
OptionsOutcome ApplyOptions(const OptionsForm& form, Settings& settings);

// The bitrate applies to MP3 and OGG only.
bool BitrateApplies(int formatIndex);
// The text after the last "/" (the impulse response field shows only the name).
std::string FileNameOf(const std::string& path);
// At most `limit` characters (code points) of `text`, never cutting one in two.
std::string LimitCharacters(const std::string& text, std::size_t limit);

}  // namespace harkwell
