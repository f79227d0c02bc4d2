// Loading and saving the settings record: defaults, every load-time
// correction, damaged files, the data folder rule and the yt-dlp search.
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

#include "settings/data_folder.h"
#include "settings/settings_io.h"
#include "settings/settings_table.h"
#include "settings/temp_folder.h"
#include "settings/test_environment.h"
#include "settings/ytdlp_location.h"

namespace harkwell {
namespace {

using testing::FakeEnvironment;
using testing::ReadText;
using testing::TempFolder;
using testing::WriteText;

// Each test gets its own temporary folder. It holds Harkwell.ini and the offline secret store, and
// it is also the executable directory in the load context. The fake environment is empty, so no
// real HOME, XDG or PATH value reaches the loader.
class SettingsFileTest : public ::testing::Test {
 protected:
  // OfflineSecretStore first points DBUS_SESSION_BUS_ADDRESS at a bus that does not exist, unless
  // HARKWELL_KEYRING_SESSION is set. "en" is what a file with no Language key loads as, which the
  // first test relies on.
  void SetUp() override {
    secrets_ = testing::OfflineSecretStore(folder_.Path());
    context_.executableDirectory = folder_.Path();
    context_.environment = FakeEnvironment({});
    context_.defaultUiLanguage = "en";
  }

  std::filesystem::path IniPath() const { return folder_ / "Harkwell.ini"; }

  // WriteText truncates, so text left by an earlier case in a table loop never leaks into the next
  // load.
  Settings Load(std::string_view text) {
    WriteText(IniPath(), text);
    return LoadFile();
  }
  // Both loaders read the same IniFile in this order. A missing Harkwell.ini still loads: the
  // first test expects every default from it.
  Settings LoadFile() {
    const IniFile ini = IniFile::Load(IniPath());
    Settings settings;
    LoadSettings(ini, settings, *secrets_, context_);
    LoadEffectSettings(ini, settings);
    return settings;
  }
  // Saves into the same file and returns the reloaded document.
  IniFile Save(Settings& settings) {
    IniFile ini = IniFile::Load(IniPath());
    EXPECT_TRUE(SaveSettings(ini, settings, *secrets_));
    return IniFile::Load(IniPath());
  }

  // Members are destroyed in reverse order, so the folder is removed only after the secret store
  // rooted in it is gone.
  TempFolder folder_;
  std::unique_ptr<SecretStore> secrets_;
  SettingsLoadContext context_;
};

// An absent file gives a default record apart from the context's language. The first save must
// write a key for every SettingsTable row, and reloading that save gives back an equal record.
TEST_F(SettingsFileTest, NoFileGivesDefaultsAndTheFirstSaveWritesEveryKey) {
  Settings settings = LoadFile();
  Settings expected;
  expected.language = "en";
  EXPECT_EQ(settings, expected);

  const IniFile saved = Save(settings);
  for (const SettingRow& row : SettingsTable()) {
    EXPECT_TRUE(saved.Find(row.section, row.key).has_value()) << row.section << "/" << row.key;
  }
  // Spot checks of the text format. A volume of 1.0 is saved as the percentage "100", Rate keeps
  // two decimals, Pitch and EQTrebleFreq keep one, and empty ApiKey and ReverbMix values are still
  // written as empty keys.
  struct Written { const char* section; const char* key; const char* text; };
  const Written defaults[] = {
      {"Playback", "Volume", "100"},       {"Playback", "VolumeStep", "2"},    {"Playback", "Rate", "1.00"},
      {"Playback", "Pitch", "0.0"},        {"Advanced", "EQTrebleFreq", "12000.0"},
      {"Movement", "Seek5s", "1"},         {"Movement", "Seek1s", "0"},        {"Movement", "CurrentSeek", "1"},
      {"Effects", "Volume", "1"},          {"Video", "VideoOutput", "gpu"},    {"General", "Language", "en"},
      {"Recording", "Template", "%Y-%m-%d_%H-%M-%S"},                          {"DSPParams", "ReverbMix", ""},
      {"DSPEffects", "Reverb", "0"},       {"YouTube", "ApiKey", ""},
  };
  // Find returns an optional, so a missing key fails this comparison instead of matching the text.
  for (const Written& w : defaults) EXPECT_EQ(saved.Find(w.section, w.key), w.text) << w.key;
  // Loading what was saved gives the same record back.
  EXPECT_EQ(LoadFile(), settings);
}

// One correction case. field pulls a single number out of the record as a double, so int, bool and
// double fields share one table. When writtenKey is null only the loaded value is checked;
// otherwise the record is saved and that key's text is compared.
struct CorrectionCase {
  const char* name;
  const char* file;
  std::function<double(const Settings&)> field;
  double expected;
  const char* writtenKey = nullptr;  // "Section/Key"
  const char* writtenText = nullptr;
};

// Volume is stored in the file as a percentage. Without AllowAmplify, 250 is capped at 100 (1.0);
// with it, 250 loads as 2.5 and 1000 is capped at 4.0. VolumeStep 0 is raised to 1 and 50 is cut
// to 25. An unparsable or comma-broken Rate reads like atof: "1,5" gives 1.0, and "fast" ends at
// the 0.25 floor.
TEST_F(SettingsFileTest, LoadTimeCorrections) {
  const auto volume = [](const Settings& s) { return s.volume; };
  const auto step = [](const Settings& s) { return s.volumeStep; };
  const auto seek = [](const Settings& s) { return s.currentSeek; };
  const auto effect = [](const Settings& s) { return s.currentEffect; };
  // Seek and effect indices are moved to an enabled choice. CurrentSeek 3 with only Seek10s on
  // becomes 2, and 12 with Seek1s on becomes 0. CurrentEffect 2 with Volume off and Rate on
  // becomes 3, and an index out of range or no enabled effect gives 0. ReverbAlgorithm 9 loads as
  // 3 and saves DSPEffects/Reverb as 1.
  const CorrectionCase cases[] = {
      {"volume over 100 without amplify", "[Playback]\nVolume=250\n", volume, 1.0, "Playback/Volume", "100"},
      {"volume with amplify", "[Playback]\nVolume=250\nAllowAmplify=1\n", volume, 2.5, "Playback/Volume", "250"},
      {"volume over 400 with amplify", "[Playback]\nVolume=1000\nAllowAmplify=1\n", volume, 4.0},
      {"negative volume", "[Playback]\nVolume=-20\n", volume, 0.0},
      {"volume step 0", "[Playback]\nVolumeStep=0\n", step, 0.01, "Playback/VolumeStep", "1"},
      {"volume step 50", "[Playback]\nVolumeStep=50\n", step, 0.25, "Playback/VolumeStep", "25"},
      {"volume step 7", "[Playback]\nVolumeStep=7\n", step, 0.07, "Playback/VolumeStep", "7"},
      {"tempo below range", "[Playback]\nTempo=-90\n", [](const Settings& s) { return s.tempoPercent; }, -75,
       "Playback/Tempo", "-75.0"},
      {"rate below range", "[Playback]\nRate=0.1\n", [](const Settings& s) { return s.rate; }, 0.25,
       "Playback/Rate", "0.25"},
      {"rate with a comma reads like atof", "[Playback]\nRate=1,5\n", [](const Settings& s) { return s.rate; }, 1.0},
      {"rate not a number", "[Playback]\nRate=fast\n", [](const Settings& s) { return s.rate; }, 0.25},
      {"pitch above range", "[Playback]\nPitch=12.7\n", [](const Settings& s) { return s.pitchSemitones; }, 12,
       "Playback/Pitch", "12.0"},
      {"pitch NaN", "[Playback]\nPitch=nan\n", [](const Settings& s) { return s.pitchSemitones; }, 0},
      {"rewind negative", "[Playback]\nRewindOnPauseMs=-300\n",
       [](const Settings& s) { return s.rewindOnPauseMs; }, 0},
      {"repeat mode 7", "[Playback]\nRepeatMode=7\n", [](const Settings& s) { return s.repeatMode; }, 0,
       "Playback/RepeatMode", "0"},
      {"repeat mode 2", "[Playback]\nRepeatMode=2\n", [](const Settings& s) { return s.repeatMode; }, 2},
      {"tempo algorithm 3", "[Advanced]\nTempoAlgorithm=3\n", [](const Settings& s) { return s.tempoAlgorithm; }, 0},
      {"buffer too small", "[Advanced]\nBufferSize=50\n", [](const Settings& s) { return s.bufferSizeMs; }, 100},
      {"buffer too large", "[Advanced]\nBufferSize=99999\n", [](const Settings& s) { return s.bufferSizeMs; }, 5000},
      {"max voices 0", "[MIDI]\nMaxVoices=0\n", [](const Settings& s) { return s.midiMaxVoices; }, 1},
      {"reverb algorithm 9", "[Effects]\nReverbAlgorithm=9\n", [](const Settings& s) { return s.reverbAlgorithm; },
       3, "DSPEffects/Reverb", "1"},
      {"seek 3 with only 10 s enabled", "[Movement]\nCurrentSeek=3\nSeek5s=0\nSeek10s=1\nSeek30s=0\n", seek, 2},
      {"seek amount enabled", "[Movement]\nCurrentSeek=3\nSeek30s=1\n", seek, 3},
      {"seek out of range", "[Movement]\nCurrentSeek=12\nSeek1s=1\n", seek, 0},
      {"no seek amount enabled", "[Movement]\nCurrentSeek=4\nSeek5s=0\n", seek, 1},
      {"effect enabled", "[Effects]\nCurrentEffect=2\nTempo=1\n", effect, 2},
      {"effect not enabled", "[Effects]\nCurrentEffect=2\nVolume=0\nRate=1\n", effect, 3},
      {"effect out of range", "[Effects]\nCurrentEffect=9\n", effect, 0},
      {"no effect enabled", "[Effects]\nCurrentEffect=2\nVolume=0\n", effect, 0},
      {"rate step mode 4", "[Effects]\nRateStepMode=4\n", [](const Settings& s) { return s.rateStepMode; }, 0},
  };
  // Each case loads from its own file text alone, and SCOPED_TRACE puts the case name on any
  // failure inside the loop.
  for (const CorrectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    Settings settings = Load(c.file);
    EXPECT_DOUBLE_EQ(c.field(settings), c.expected);
    if (c.writtenKey != nullptr) {
      const std::string key = c.writtenKey;
      // The key is split at its first slash: "Playback/VolumeStep" becomes section "Playback" and
      // key "VolumeStep".
      const std::size_t slash = key.find('/');
      EXPECT_EQ(Save(settings).Find(key.substr(0, slash), key.substr(slash + 1)), c.writtenText);
    }
  }
}

// A missing Language key falls back to the context's defaultUiLanguage, not to a fixed value.
TEST_F(SettingsFileTest, TextValuesAndLanguage) {
  context_.defaultUiLanguage = "fr";
  EXPECT_EQ(Load("").language, "fr");
  EXPECT_EQ(Load("[General]\nLanguage=de\n").language, "de");
  // The lowercase key is still found. Only seven characters survive, which leaves room for the
  // terminator in the buffer.
  EXPECT_EQ(Load("[General]\nlanguage=francais\n").language, "francai");  // 8-character buffer
  // DeviceName keeps 255 of its 300 characters. A VideoOutput key that is present but empty loads
  // as empty, where a missing key would give "gpu".
  const Settings settings = Load("[Playback]\nDeviceName=" + std::string(300, 'd') + "\n[Video]\nVideoOutput=\n");
  EXPECT_EQ(settings.deviceName, std::string(255, 'd'));
  EXPECT_EQ(settings.videoOutput, "");  // present but empty is not the default
  EXPECT_EQ(settings.deviceIndex, -1);
}

// Parameters are indexed by position: 0 is ReverbMix, 10 is EchoDelay and 33 is SpatialZ.
// Surrounding spaces and an exponent still parse, so "  -2.5e1 " gives -25.0. Empty recent entries
// are skipped and gaps are allowed up to File9, but File10 is not read.
TEST_F(SettingsFileTest, EffectSettingsAndRecentFiles) {
  Settings settings = Load(
      "[DSPEffects]\nEcho=1\nReverb=1\nConvolutionIR=/ir/hall.wav\n"
      "[DSPParams]\nReverbMix=0.456\nDX8ReverbHFRatio=0.0015\nEchoDelay=\nSpatialZ=  -2.5e1 \n"
      "[RecentFiles]\nFile0=/a.mp3\nFile1=\nFile2=/b.ogg\nFile9=/c.flac\nFile10=/ignored.mp3\n");
  EXPECT_TRUE(settings.echoEnabled);
  EXPECT_EQ(settings.convolutionImpulseResponse, "/ir/hall.wav");
  EXPECT_EQ(settings.dspParameters[0], 0.456);
  EXPECT_EQ(settings.dspParameters[10], std::nullopt);  // EchoDelay empty: the parameter's default
  EXPECT_EQ(settings.dspParameters[33], -25.0);
  EXPECT_EQ(settings.recentFiles, (std::vector<std::string>{"/a.mp3", "/b.ogg", "/c.flac"}));

  // The list now holds 3 loaded entries, 12 "/more/" entries and one name with a newline, 16 in
  // all. The newline name is not written. Of the other 15, the first 10 are kept: /a.mp3, /b.ogg,
  // /c.flac and /more/0 to /more/6, so File9 is "/more/6".
  for (int i = 0; i < 12; ++i) settings.recentFiles.push_back("/more/" + std::to_string(i));
  settings.recentFiles.insert(settings.recentFiles.begin() + 1, "/bad\nname.mp3");
  const IniFile saved = Save(settings);
  EXPECT_EQ(saved.Find("DSPEffects", "Reverb"), "0");  // follows ReverbAlgorithm, not the file
  // ReverbMix is written with two decimals (0.456 → "0.46") and DX8ReverbHFRatio with three
  // (0.0015 → "0.002"). An unset parameter is written as an empty value.
  EXPECT_EQ(saved.Find("DSPParams", "ReverbMix"), "0.46");
  EXPECT_EQ(saved.Find("DSPParams", "DX8ReverbHFRatio"), "0.002");
  EXPECT_EQ(saved.Find("DSPParams", "EchoDelay"), "");
  const IniFile::Entries recent = saved.SectionEntries("RecentFiles");
  // ASSERT stops the test here, so the indexing below never runs past a shorter list.
  ASSERT_EQ(recent.size(), 10u);
  EXPECT_EQ(recent[1], (std::pair<std::string, std::string>{"File1", "/b.ogg"}));
  EXPECT_EQ(recent[9], (std::pair<std::string, std::string>{"File9", "/more/6"}));
  EXPECT_FALSE(saved.Find("RecentFiles", "File10").has_value());
}

// Garbage, overlong and binary values load with their corrections, and the
// save rewrites only the table's keys: every other byte stays.
TEST_F(SettingsFileTest, DamagedFileLoadsCorrectedAndIsWrittenBackWhole) {
  // Sections outside the table, plus a line of invalid bytes with no '=', which the save must
  // leave byte for byte.
  const std::string foreign =
      "[Hotkeys]\nHotkey0=3,80,1\n[Preset_Hall]\nReverbMix=0.7\n\xFF\xFE binary \x01 line\n";
  // [Playback] appears twice. The loaded volume of 1.0 comes from the first section's unparsable
  // "lots", not from the second section's Volume=5. Rate holds only non-ASCII bytes and so lands
  // on the 0.25 floor.
  const std::string file = foreign +
      "[Playback]\nVolume=lots\nTempo=" + std::string(5000, '9') + "\nRate=\x80\x81\n"
      "DeviceName=\xC3\n[Playback]\nVolume=5\n[Advanced]\nUpdatePeriod=1e9\n";
  Settings settings = Load(file);
  EXPECT_EQ(settings.volume, 1.0);                  // non-numeric: default
  EXPECT_EQ(settings.tempoPercent, 200);            // 31 nines, clamped
  EXPECT_EQ(settings.rate, 0.25);
  EXPECT_EQ(settings.deviceName, "\xEF\xBF\xBD");   // invalid UTF-8 shown as U+FFFD
  // The parsed 1 is below what the loader accepts, so the value is raised to 5.
  EXPECT_EQ(settings.updatePeriodMs, 5);            // "1e9" is the integer 1

  Save(settings);
  const std::string written = ReadText(IniPath());
  // The table's keys are written after the foreign lines, so the file still starts with exactly
  // the foreign text.
  EXPECT_EQ(written.substr(0, foreign.size()), foreign);
  EXPECT_NE(written.find("[Playback]\nVolume=5\n"), std::string::npos);  // the duplicate section stays
  EXPECT_EQ(LoadFile(), settings);
}

// The path lies under folders that do not exist. Even with an API key to write, SaveSettings
// reports failure and creates none of those folders.
TEST_F(SettingsFileTest, UnwritableDataFolderFailsQuietly) {
  IniFile ini = IniFile::Load(folder_ / "gone" / "deeper" / "Harkwell.ini");
  Settings settings;
  LoadSettings(ini, settings, *secrets_, context_);
  settings.apiKey = "AIza-secret";
  EXPECT_FALSE(SaveSettings(ini, settings, *secrets_));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "gone"));
}

// With no installed.txt marker, the executable's folder is the data folder. With the marker, the
// folder becomes $HOME/.config/Harkwell, and ResolveDataFolder creates it.
// ReadAllowMultipleInstances reads whichever folder applies, matching section and key without
// regard to case and treating 2 as true.
TEST(DataFolder, InstalledCopyUsesTheConfigurationFolder) {
  TempFolder folder;
  const auto bin = folder / "bin";
  std::filesystem::create_directories(bin);
  const auto home = folder / "home";
  const auto environment = FakeEnvironment({{"HOME", home.string()}});

  EXPECT_EQ(ResolveDataFolder(bin, environment), bin);
  WriteText(bin / "Harkwell.ini", "[Playback]\nAllowMultipleInstances=1\n");
  EXPECT_TRUE(ReadAllowMultipleInstances(bin, environment));

  WriteText(bin / "installed.txt", "");
  EXPECT_EQ(ResolveDataFolder(bin, environment), home / ".config/Harkwell");
  EXPECT_TRUE(std::filesystem::is_directory(home / ".config/Harkwell"));
  EXPECT_FALSE(ReadAllowMultipleInstances(bin, environment));  // no file there yet
  WriteText(home / ".config/Harkwell/Harkwell.ini", "[playback]\nallowmultipleinstances=2\n");
  EXPECT_TRUE(ReadAllowMultipleInstances(bin, environment));

  const auto xdg = FakeEnvironment({{"HOME", home.string()}, {"XDG_CONFIG_HOME", (folder / "xdg").string()}});
  // An absolute XDG_CONFIG_HOME replaces $HOME/.config, while a relative one is ignored and HOME
  // is used.
  EXPECT_EQ(ResolveDataFolder(bin, xdg), folder / "xdg/Harkwell");
  const auto relative = FakeEnvironment({{"HOME", home.string()}, {"XDG_CONFIG_HOME", "relative/path"}});
  EXPECT_EQ(ResolveDataFolder(bin, relative), home / ".config/Harkwell");

  // A configuration folder that cannot be created: back to the executable's.
  WriteText(folder / "blocker", "a file, not a folder");
  // The configuration root is a regular file, so the Harkwell folder cannot be created below it.
  // With no HOME or XDG variable at all, the executable's folder is used as well.
  const auto blocked = FakeEnvironment({{"XDG_CONFIG_HOME", (folder / "blocker").string()}});
  EXPECT_EQ(ResolveDataFolder(bin, blocked), bin);
  EXPECT_EQ(ResolveDataFolder(bin, FakeEnvironment({})), bin);

  std::filesystem::remove(bin / "installed.txt");
  EXPECT_EQ(ResolveDataFolder(bin, environment), bin);
}

// Only a path inside the /usr directory counts. "/usrlocal" shares the prefix but not the
// component, and a trailing slash makes no difference.
TEST(DataFolder, AProgramBelowUsrCountsAsInstalled) {
  EXPECT_TRUE(IsInstalledCopy("/usr/lib/harkwell"));
  EXPECT_TRUE(IsInstalledCopy("/usr/local/lib/harkwell/"));
  EXPECT_FALSE(IsInstalledCopy("/usrlocal/harkwell"));
  EXPECT_FALSE(IsInstalledCopy("/opt/harkwell"));
}

// Lookup order: the program's own copy under the data folder, then bin/lib/yt-dlp, then
// bin/yt-dlp, then PATH in order. The own copy is found here with mode 0644, while on PATH only
// executables count. Both the relative entry and the empty entry in PATH are passed over.
TEST(YtdlpLocation, SearchOrder) {
  TempFolder folder;
  const auto bin = folder / "bin";
  const auto home = folder / "home";
  const auto own = home / ".local/share/Harkwell/yt-dlp";
  const auto pathA = folder / "path-a";
  const auto pathB = folder / "path-b";
  for (const auto& dir : {bin / "lib", own.parent_path(), pathA, pathB}) std::filesystem::create_directories(dir);
  // The permission is set after writing, since WriteText gives no control over the mode.
  const auto makeFile = [](const std::filesystem::path& file, bool executable) {
    WriteText(file, "#!/bin/sh\n");
    ::chmod(file.c_str(), executable ? 0755 : 0644);
  };
  makeFile(own, false);
  makeFile(bin / "lib/yt-dlp", true);
  makeFile(bin / "yt-dlp", true);
  makeFile(pathA / "yt-dlp", false);  // on PATH only executables count
  makeFile(pathB / "yt-dlp", true);
  const std::string path = "relative::" + pathA.string() + ":" + pathB.string();
  const auto environment = FakeEnvironment({{"HOME", home.string()}, {"PATH", path}});

  EXPECT_EQ(DetectYtdlpLocation(bin, environment), own.string());
  // XDG_DATA_HOME moves the own-copy lookup to folder/data, where nothing exists, so the search
  // goes on to bin/lib.
  const auto xdg = FakeEnvironment({{"HOME", home.string()}, {"XDG_DATA_HOME", (folder / "data").string()}});
  EXPECT_EQ(DetectYtdlpLocation(bin, xdg), (bin / "lib/yt-dlp").string());  // own copy looked for there
  std::filesystem::remove(own);
  EXPECT_EQ(DetectYtdlpLocation(bin, environment), (bin / "lib/yt-dlp").string());
  std::filesystem::remove(bin / "lib/yt-dlp");
  EXPECT_EQ(DetectYtdlpLocation(bin, environment), (bin / "yt-dlp").string());
  std::filesystem::remove(bin / "yt-dlp");
  EXPECT_EQ(DetectYtdlpLocation(bin, environment), (pathB / "yt-dlp").string());
  std::filesystem::remove(pathB / "yt-dlp");
  EXPECT_EQ(DetectYtdlpLocation(bin, environment), "");
}

// The file's YtdlpPath is ignored: the loader detects bin/lib/yt-dlp in the executable directory,
// and the save writes that detected path.
TEST_F(SettingsFileTest, YtdlpPathIsDetectedNotRead) {
  const auto own = folder_ / "lib/yt-dlp";
  std::filesystem::create_directories(own.parent_path());
  WriteText(own, "");
  Settings settings = Load("[YouTube]\nYtdlpPath=/stale/yt-dlp\n");
  EXPECT_EQ(settings.ytdlpPath, own.string());
  EXPECT_EQ(Save(settings).Find("YouTube", "YtdlpPath"), own.string());
}

}  // namespace
}  // namespace harkwell
