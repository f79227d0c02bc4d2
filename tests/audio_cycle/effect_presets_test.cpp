// Presets round-tripping through a real settings file in a temporary folder:
// saving, loading, deleting, name cleaning, the list and the menu built from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/cycle/effect_presets.h"
#include "audio/cycle/preset_menu.h"
#include "audio/cycle/preset_name.h"
#include "audio/effects/effect_parameters.h"
#include "effect_fixture.h"
#include "settings/ini_file.h"
#include "settings/temp_folder.h"

namespace harkwell::audio {
namespace {

namespace ep = effect_parameter;
namespace pc = preset_command;
using harkwell::testing::ReadText;
using harkwell::testing::TempFolder;
using harkwell::testing::WriteText;
using testing::RecordingEffects;

// Each test gets its own temporary folder, an IniFile loaded from a path there that need not exist
// yet, and a RecordingEffects that records speech and applied parameters. Members are built in
// declaration order, so folder_ exists before ini_ calls File().
class PresetTest : public ::testing::Test {
 protected:
  // Tests write raw text to this path with WriteText and read it back with ReadText to see exactly
  // what was stored.
  std::filesystem::path File() const { return folder_ / "Harkwell.ini"; }
  // What the next start of the program would read.
  IniFile Reread() const { return IniFile::Load(File()); }

  TempFolder folder_;
  IniFile ini_ = IniFile::Load(File());
  RecordingEffects fx_;
};

// Pairs of typed text and the expected stored name. Brackets, '=' and CR/LF each become one '_'.
// Surrounding spaces and tabs are trimmed, while an inner tab and non-ASCII text are kept.
TEST(PresetNameTest, CleansWhatWasTyped) {
  struct Case {
    std::string typed;
    std::string name;
  };
  const Case cases[] = {
      {"My [preset]", "My _preset_"},
      {" \t Jazz club \t ", "Jazz club"},
      {"a=b", "a_b"},
      {"two\r\nlines", "two__lines"},
      {"Café ünïcode 日本", "Café ünïcode 日本"},
      {"inner\ttab", "inner\ttab"},
      {" \t  ", ""},
      {"", ""},
      {std::string(130, 'x'), std::string(127, 'x')},
      // 127 characters, not bytes, and never half a character.
      {std::string(10, ' ') + [] { std::string s; for (int i = 0; i < 130; ++i) s += "é"; return s; }(),
       [] { std::string s; for (int i = 0; i < 117; ++i) s += "é"; return s; }()},
  };
  // Streaming the typed text into the failure message names the case that failed.
  for (const Case& c : cases) EXPECT_EQ(SanitizePresetName(c.typed), c.name) << c.typed;
}

// This sets switches, rate, reverb and three DSP parameters, saves them under a typed name, then
// loads them into a fresh RecordingEffects from the reread file. The file stores Pitch with four
// decimals and Param8 with six.
TEST_F(PresetTest, SaveAndLoadRoundTripThroughTheFile) {
  Settings& s = fx_.settings;
  s.streamEffectEnabled = {false, true, true, false};
  s.pitchSemitones = 3;
  s.tempoPercent = 20;
  s.rate = 1.25;
  s.reverbAlgorithm = 2;
  s.echoEnabled = true;
  s.spatialAudioEnabled = true;
  s.volume = 0.7;
  fx_.state.SetEffectParameter(ep::kDx8HfRatio, 0.123456f);
  fx_.state.SetEffectParameter(ep::k3dRotation, -35.0f);
  fx_.state.SetEffectParameter(ep::kEchoDelay, 450.0f);
  const Settings saved = s;
  // The typed name is cleaned before saving: outer spaces are dropped and '[', ']' and '=' become
  // '_'. Both the spoken confirmation and the section name use the cleaned form.
  ASSERT_TRUE(SaveTypedPreset("  Hall [big] = nice ", ini_, fx_.state));
  EXPECT_EQ(fx_.spoken, std::vector<std::string>{"Saved preset Hall _big_ _ nice"});
  const std::string text = ReadText(File());
  EXPECT_NE(text.find("[Preset_Hall _big_ _ nice]"), std::string::npos) << text;
  EXPECT_NE(text.find("Pitch=3.0000"), std::string::npos) << text;
  EXPECT_NE(text.find("Param8=0.123456"), std::string::npos) << text;

  // 0.3 differs from the saved 0.7, so a loaded volume would show up in the comparison below.
  RecordingEffects other;  // a fresh start: defaults everywhere
  other.settings.volume = 0.3;
  const IniFile reread = Reread();
  ASSERT_EQ(ListPresets(reread), std::vector<std::string>{"Hall _big_ _ nice"});
  ASSERT_TRUE(LoadPreset(reread, other.state, "Hall _big_ _ nice"));
  Settings expected = saved;
  expected.volume = 0.3;  // the volume is not part of a preset
  for (int id = ep::kReverbMix; id < ep::kCount; ++id) {
    auto& slot = expected.dspParameters[static_cast<std::size_t>(id - kFirstDspParameter)];
    if (!slot) slot = EffectParameterDefault(id);
    EXPECT_NEAR(*other.settings.dspParameters[static_cast<std::size_t>(id - kFirstDspParameter)], *slot, 1e-6) << id;
  }
  other.settings.dspParameters = expected.dspParameters;
  EXPECT_EQ(other.settings, expected);
  EXPECT_EQ(other.reverbAlgorithms, std::vector<int>{2});
  EXPECT_EQ(other.applied.size(), 37u);  // every parameter but the volume
}

// Saving under Rock, Rock and ROCK leaves one list entry spelled as first saved and Count at 1.
// The section holds the last save's pitch of -4.
TEST_F(PresetTest, SavingAnExistingNameOverwritesWithoutANewListEntry) {
  ASSERT_TRUE(SavePreset(ini_, fx_.state, "Rock"));
  fx_.settings.pitchSemitones = -4;
  ASSERT_TRUE(SavePreset(ini_, fx_.state, "Rock"));
  ASSERT_TRUE(SavePreset(ini_, fx_.state, "ROCK"));  // the file's names ignore case
  const IniFile reread = Reread();
  EXPECT_EQ(ListPresets(reread), std::vector<std::string>{"Rock"});
  EXPECT_EQ(reread.GetString("Preset_Rock", "Pitch", "", 64), "-4.0000");
  EXPECT_EQ(reread.GetInt("Presets", "Count", -1), 1);
}

// SavePreset stores names as given and refuses an empty name, brackets, '=', a leading space or a
// newline. After every refusal nothing is spoken and the file is never created.
TEST_F(PresetTest, RefusesNamesThatCannotBeStored) {
  for (const char* name : {"", "a]b", "x=y", " padded", "line\nbreak"}) {
    EXPECT_FALSE(SavePreset(ini_, fx_.state, name)) << name;
  }
  EXPECT_FALSE(SaveTypedPreset(" \t ", ini_, fx_.state));
  EXPECT_TRUE(fx_.spoken.empty());
  EXPECT_FALSE(std::filesystem::exists(File()));
}

// The hand-written file has a preset without a Pitch key. Loading it, a missing name or an empty
// name returns false and leaves settings and hooks untouched. The "Loud" preset shows clamping:
// Param27=250 gives 100 and ReverbAlgorithm=7 gives 3.
TEST_F(PresetTest, LoadingChangesNothingWithoutPitchAndClampsStoredValues) {
  WriteText(File(),
            "[Presets]\nCount=2\nName0=Empty\nName1=Loud\n"
            "[Preset_Empty]\nTempo=50\nParam2=50\n"
            "[Preset_Loud]\nPitch=99\nReverbAlgorithm=7\nDSPEnabled5=1\nParam27=250\nParam1=nan\nParam14=abc\n"
            "Param3=\nStreamEnabled0=0\n");
  const IniFile ini = Reread();
  const Settings before = fx_.settings;
  EXPECT_FALSE(LoadPreset(ini, fx_.state, "Empty"));
  EXPECT_FALSE(LoadPreset(ini, fx_.state, "Missing"));
  EXPECT_FALSE(LoadPreset(ini, fx_.state, ""));
  EXPECT_EQ(fx_.settings, before);
  EXPECT_TRUE(fx_.applied.empty());

  // Rate starts at 1.5, so ending at 1.0 proves an empty Param3 resets to the default rather than
  // keeping the old value.
  fx_.settings.rate = 1.5;
  ASSERT_TRUE(LoadPreset(ini, fx_.state, "Loud"));
  EXPECT_EQ(fx_.settings.dspParameters[27 - kFirstDspParameter], 100.0);
  EXPECT_EQ(fx_.settings.pitchSemitones, 0.0);  // "nan" reads as 0, overriding Pitch
  EXPECT_EQ(fx_.settings.rate, 1.0);            // empty Param3: Rate's "1" default
  EXPECT_EQ(fx_.settings.dspParameters[14 - kFirstDspParameter], 0.0 + 10.0);  // "abc" is 0, clamped to 10
  EXPECT_EQ(fx_.settings.reverbAlgorithm, 3);
  EXPECT_TRUE(fx_.settings.centerCancelEnabled);
  EXPECT_FALSE(fx_.settings.streamEffectEnabled[0]);
  EXPECT_FALSE(fx_.settings.echoEnabled);  // missing switch keeps its value
}

// The file lists Dup twice and has two Preset_Dup sections. Deleting through menu index 2, the
// second Dup, removes both listings and the section. The list is renumbered as Keep and Last with
// Count 2, and a second DeletePreset of Dup finds nothing.
TEST_F(PresetTest, DeleteRemovesEveryListingAndTheSection) {
  WriteText(File(),
            "[Presets]\nCount=4\nName0=Dup\nName1=Keep\nName2=Dup\nName3=Last\n"
            "[Preset_Dup]\nPitch=1\n[Preset_Keep]\nPitch=2\n[Preset_Dup]\nPitch=3\n");
  ini_ = Reread();
  EXPECT_TRUE(HandlePresetCommand(pc::kFirstDelete + 2, ini_, fx_.state));
  EXPECT_EQ(fx_.spoken, std::vector<std::string>{"Deleted preset Dup"});
  const IniFile reread = Reread();
  EXPECT_EQ(ListPresets(reread), (std::vector<std::string>{"Keep", "Last"}));
  EXPECT_EQ(reread.GetInt("Presets", "Count", -1), 2);
  EXPECT_FALSE(reread.Find("Presets", "Name2"));
  EXPECT_FALSE(reread.HasSection("Preset_Dup"));
  EXPECT_TRUE(reread.HasSection("Preset_Keep"));
  EXPECT_FALSE(DeletePreset(ini_, "Dup"));
  EXPECT_FALSE(DeletePreset(ini_, ""));
}

// After two saves the list is "A & B" then "Fast", so load index 1 is Fast. Out-of-range load or
// delete indices still return true but change and speak nothing. kSave and commands below
// kFirstLoad return false.
TEST_F(PresetTest, MenuCommandsFollowTheCurrentList) {
  ASSERT_TRUE(SavePreset(ini_, fx_.state, "A & B"));
  fx_.settings.tempoPercent = 40;
  ASSERT_TRUE(SavePreset(ini_, fx_.state, "Fast"));
  fx_.settings.tempoPercent = 0;

  EXPECT_TRUE(HandlePresetCommand(pc::kFirstLoad + 1, ini_, fx_.state));
  EXPECT_EQ(fx_.settings.tempoPercent, 40.0);
  // Stale indices from an older menu do nothing.
  EXPECT_TRUE(HandlePresetCommand(pc::kFirstLoad + 2, ini_, fx_.state));
  EXPECT_TRUE(HandlePresetCommand(pc::kFirstDelete + 5, ini_, fx_.state));
  EXPECT_EQ(fx_.spoken, std::vector<std::string>{"Loaded preset Fast"});
  EXPECT_FALSE(HandlePresetCommand(pc::kSave, ini_, fx_.state));
  EXPECT_FALSE(HandlePresetCommand(pc::kFirstLoad - 1, ini_, fx_.state));

  using Kind = PresetMenuItem::Kind;
  // Two presets give nine items: two loads (7000, 7001), a separator, the delete submenu with 7100
  // and 7101, its end, a separator and Save (7200). A '&' inside a preset name is doubled in its
  // label.
  const auto menu = BuildPresetMenu(ListPresets(ini_));
  ASSERT_EQ(menu.size(), 9u);
  EXPECT_EQ(menu[0].kind, Kind::kCommand);
  EXPECT_EQ(menu[0].command, 7000);
  EXPECT_EQ(menu[0].label, "A && B");
  EXPECT_EQ(menu[1].command, 7001);
  EXPECT_EQ(menu[2].kind, Kind::kSeparator);
  EXPECT_EQ(menu[3].kind, Kind::kSubmenuStart);
  EXPECT_EQ(menu[3].label, "&Delete preset");
  EXPECT_EQ(menu[5].command, 7101);
  EXPECT_EQ(menu[5].label, "Fast");
  EXPECT_EQ(menu[6].kind, Kind::kSubmenuEnd);
  EXPECT_EQ(menu[7].kind, Kind::kSeparator);
  EXPECT_EQ(menu[8].command, 7200);
  EXPECT_EQ(menu[8].label, "&Save current as new preset...");

  // With no presets there are three items: a disabled placeholder first and Save last.
  const auto empty = BuildPresetMenu({});
  ASSERT_EQ(empty.size(), 3u);
  EXPECT_EQ(empty[0].kind, Kind::kDisabled);
  EXPECT_EQ(empty[0].label, "(No presets saved)");
  EXPECT_EQ(empty[2].command, 7200);
}

// The first 100 presets, pc::kMenuLimit of them, are written as raw text and the 101st is saved
// normally. The file then holds 101 names and sections, but the menu shows only the first 100 in
// each of the load and delete ranges.
TEST_F(PresetTest, A101stPresetIsStoredButNotInTheMenu) {
  // A hundred written directly keeps the test quick; the 101st goes through SavePreset.
  std::string text = "[Presets]\nCount=100\n";
  for (int i = 0; i < pc::kMenuLimit; ++i) text += "Name" + std::to_string(i) + "=Preset " + std::to_string(i) + "\n";
  for (int i = 0; i < pc::kMenuLimit; ++i) text += "[Preset_Preset " + std::to_string(i) + "]\nPitch=0\n";
  WriteText(File(), text);
  ini_ = Reread();
  ASSERT_TRUE(SavePreset(ini_, fx_.state, "Preset 100"));
  const IniFile reread = Reread();
  const auto names = ListPresets(reread);
  ASSERT_EQ(names.size(), 101u);
  EXPECT_EQ(names.back(), "Preset 100");
  EXPECT_EQ(reread.GetString("Presets", "Name100", "", 128), "Preset 100");
  EXPECT_EQ(reread.GetInt("Presets", "Count", -1), 101);
  EXPECT_TRUE(reread.HasSection("Preset_Preset 100"));
  const auto menu = BuildPresetMenu(names);
  int loads = 0;
  int deletes = 0;
  for (const auto& item : menu) {
    // Load commands lie in [kFirstDelete's predecessor range kFirstLoad, kFirstDelete) and delete
    // commands in [kFirstDelete, kSave).
    if (item.command >= pc::kFirstLoad && item.command < pc::kFirstDelete) ++loads;
    if (item.command >= pc::kFirstDelete && item.command < pc::kSave) ++deletes;
    EXPECT_NE(item.label, "Preset 100");
  }
  EXPECT_EQ(loads, 100);
  EXPECT_EQ(deletes, 100);
}

// Count caps the indices read, but only keys present are returned. Lowercase name3 still matches,
// while the empty Name1, Name01, Name-2, Names and [Other]'s Name2 are skipped. Count=1 stops
// before Name1, and a negative Count yields nothing.
TEST_F(PresetTest, ListReadsOnlyWhatTheFileHolds) {
  // A damaged Count must neither hang the program nor invent names; gaps,
  // empty names, names past Count and look-alike keys are skipped.
  WriteText(File(),
            "[Presets]\nCount=2000000000\nname3=Third\nName0=First\nName1=\nName01=Bad\nName-2=Bad\nNames=Bad\n"
            "[Other]\nName2=Elsewhere\n");
  EXPECT_EQ(ListPresets(Reread()), (std::vector<std::string>{"First", "Third"}));
  WriteText(File(), "[Presets]\nCount=1\nName0=First\nName1=Beyond\n");
  EXPECT_EQ(ListPresets(Reread()), std::vector<std::string>{"First"});
  WriteText(File(), "[Presets]\nCount=-3\nName0=First\n");
  EXPECT_TRUE(ListPresets(Reread()).empty());

  // Rewriting the list from such a file removes the stale numbered names.
  WriteText(File(), "[Presets]\nCount=2000000000\nName0=First\nName5=Old\n");
  ini_ = Reread();
  ASSERT_TRUE(WritePresetList(ini_, {"Only"}));
  ASSERT_TRUE(ini_.Save());
  const IniFile reread = Reread();
  EXPECT_EQ(ListPresets(reread), std::vector<std::string>{"Only"});
  EXPECT_FALSE(reread.Find("Presets", "Name5"));
}

}  // namespace
}  // namespace harkwell::audio
