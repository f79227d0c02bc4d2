// Checks over the whole catalogue: both tables complete and alike, the texts that
// differ from their keys, placeholders, shortcuts, access keys and typography.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <string_view>

#include "i18n/catalogue_test_support.h"
#include "i18n/localize.h"
#include "i18n/printf_placeholders.h"

namespace harkwell::test {
namespace {

// The texts for this key differ from it and use brace names, and its "%Y", "%m" and the like are
// strftime codes rather than printf directives, so the placeholder check skips it.
constexpr std::string_view kTemplateHintKey =
    "(Uses strftime format: %Y=year, %m=month, %d=day, %H=hour, %M=min, %S=sec)";
// Its "%LOCALAPPDATA%" is not a printf directive, so the placeholder check skips this key, and its
// English text is rewritten to name other locations, as checked below.
constexpr std::string_view kYtdlpNotFoundKey =
    "yt-dlp not found.\n\nHarkwell looks for it in:\n  - %LOCALAPPDATA%\\Harkwell\\yt-dlp.exe\n"
    "  - <install>\\lib\\yt-dlp.exe\n  - system PATH";

// Labels whose "%" is a literal percent sign, never handed to printf.
const std::set<std::string_view> kLiteralPercentLabels = {
    "&Allow volume above 100%", "&Volume (0-400%)", "&Tempo (-50% to +100%)",
    "&Stereo Width (0-200%)", "Ce&nter Cancel (-100 to +100%)"};

// Gives what follows the first tab, such as "Ctrl+O" for "&Open...\tCtrl+O". A text with no tab
// and a text ending in a tab both give an empty view.
std::string_view AfterTab(std::string_view text) {
  const std::size_t tab = text.find('\t');
  return tab == std::string_view::npos ? std::string_view() : text.substr(tab + 1);
}

// Counts bytes, so a multi-byte letter never matches a single ASCII character. The cast turns the
// signed count from std::count into a size.
std::size_t CountOf(std::string_view text, char wanted) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), wanted));
}

// The run of spaces and newlines at the start, such as "\n" for "\nfoo". For an all-blank text
// find_first_not_of returns npos, and the min clamps it to the size, so the whole text comes back.
std::string_view LeadingSpace(std::string_view text) {
  return text.substr(0, std::min(text.size(), text.find_first_not_of(" \n")));
}

// The run of spaces and newlines at the end, such as " " for "Error: ". For an empty or all-blank
// text last is npos and the whole text is returned.
std::string_view TrailingSpace(std::string_view text) {
  const std::size_t last = text.find_last_not_of(" \n");
  return last == std::string_view::npos ? text : text.substr(last + 1);
}

TEST_F(CatalogueTest, BothTablesHoldExactlyTheSameKeysWithTheirRowTexts) {
  // The four blocks hold 13 + 240 + 200 + 157 = 610 rows, and 610 distinct keys below means no key
  // appears in two rows.
  const auto rows = AllCatalogueRows();
  EXPECT_EQ(IdentifierRows().size(), 13u);
  EXPECT_EQ(MessageRows().size(), 240u);
  EXPECT_EQ(SettingsRows().size(), 200u);
  EXPECT_EQ(MenuAndDialogRows().size(), 157u);
  std::set<std::string_view> distinctKeys;
  for (const CatalogueRow& row : rows) distinctKeys.insert(row.key);
  EXPECT_EQ(distinctKeys.size(), 610u);
  // With exactly 610 keys in each table and each row key found in both, neither table can hold a
  // key outside the rows.
  EXPECT_EQ(CatalogueKeyCount(UiLanguage::English), 610u);
  EXPECT_EQ(CatalogueKeyCount(UiLanguage::French), 610u);
  for (const CatalogueRow& row : rows) {
    const std::string* english = FindCatalogueText(UiLanguage::English, row.key);
    const std::string* french = FindCatalogueText(UiLanguage::French, row.key);
    // ASSERT ends the test here, so the dereferences below never touch a null pointer.
    ASSERT_NE(english, nullptr) << row.key;
    ASSERT_NE(french, nullptr) << row.key;
    EXPECT_EQ(*english, row.english);
    EXPECT_EQ(*french, row.french);
  }
}

TEST_F(CatalogueTest, KeysAreStoredByteForByte) {
  // These keys carry leading or trailing spaces, newlines, quotes, tabs and URLs, and they come in
  // near pairs such as "Search" and "&Search". Each must be found exactly as written, so lookup
  // neither trims nor merges them.
  const std::string_view keys[] = {
      "Switched to ",
      " moved below ",
      " moved to top",
      "Error: ",
      "Unsubscribe from \"",
      "MP3 encoding failed.\nFalling back to WAV format.",
      "If a YouTube video still fails, check the log file at:\n",
      "&Open...\tCtrl+O",
      "O&ptions...\tCtrl+,",
      "Fullscreen\tF11",
      "&Fullscreen\tF11",
      "Search",
      "&Search",
      "E&xit",
      "E&xit\tAlt+F4",
      "Get an API key from: https://console.cloud.google.com/apis/credentials",
      "(e.g., http://example.com:8000/radio.mp3)",
      "(RSS feed URL, e.g., https://example.com/feed.xml)",
      "Alt+Up/Down: Move  |  Delete: Remove  |  Enter: Play  |  Ctrl+V: Paste  |  Esc: Close",
      kYtdlpNotFoundKey,
  };
  for (const std::string_view key : keys) {
    EXPECT_NE(FindCatalogueText(UiLanguage::English, key), nullptr) << key;
  }
}

TEST_F(CatalogueTest, IdentifierKeysAndTemplateHintHaveTheirOwnTexts) {
  struct Case {
    std::string_view key, english, french;
  };
  // Identifier keys such as "BTN_CANCEL" have words in both languages, while a plain key such as
  // "Speech" keeps itself in English and changes only in French.
  const Case cases[] = {
      {"BTN_OK", "OK", "OK"},
      {"BTN_CANCEL", "Cancel", "Annuler"},
      {"BTN_CLOSE", "Close", "Fermer"},
      {"BTN_SAVE", "Save", "Enregistrer"},
      {"BTN_DELETE", "Delete", "Supprimer"},
      {"BTN_ADD", "Add", "Ajouter"},
      {"BTN_EDIT", "Edit", "Modifier"},
      {"BTN_REMOVE", "Remove", "Retirer"},
      {"BTN_YES", "Yes", "Oui"},
      {"BTN_NO", "No", "Non"},
      {"BTN_BROWSE", "Browse...", "Parcourir..."},
      {"LANG_ENGLISH", "English", "Anglais"},
      {"LANG_FRENCH", "French", "Français"},
      {kTemplateHintKey, "(Available: {year}, {month}, {day}, {hour}, {minute}, {second})",
       "(Disponibles : {année}, {mois}, {jour}, {heure}, {minute}, {seconde})"},
      {"Speech", "Speech", "Voix"},
  };
  // The language is set again for each case, because Localize reads whichever language is current
  // at the call.
  for (const Case& testCase : cases) {
    SetUiLanguage("en");
    EXPECT_EQ(Localize(testCase.key), testCase.english);
    SetUiLanguage("fr");
    EXPECT_EQ(Localize(testCase.key), testCase.french);
  }
}

// Besides the identifiers and the template hint, only the texts naming Windows
// files or places were rewritten for this system.
TEST_F(CatalogueTest, EnglishTextDiffersFromKeyOnlyWhereIntended) {
  std::set<std::string_view> expected;
  // The expected set is every identifier key plus the hint, the yt-dlp message and the two texts
  // naming Windows files.
  for (const CatalogueRow& row : IdentifierRows()) expected.insert(row.key);
  expected.insert(kTemplateHintKey);
  expected.insert(kYtdlpNotFoundKey);
  expected.insert("Unsupported stream format. Check bass_aac.dll is in lib folder.");
  expected.insert(
      "Could not open readme.txt. Make sure the docs folder is present alongside Harkwell.exe.");
  std::set<std::string_view> differing;
  // A row is counted as differing when its English text is not byte-equal to its key. Comparing
  // whole sets fails on a missing entry and on an unexpected one alike.
  for (const CatalogueRow& row : AllCatalogueRows()) {
    if (row.english != row.key) differing.insert(row.key);
  }
  EXPECT_EQ(differing, expected);
  // For the rewritten yt-dlp message, this checks that the English text names the Linux data
  // folder and the French text names the program's lib folder.
  for (const auto& row : AllCatalogueRows()) {
    if (row.key == kYtdlpNotFoundKey) {
      EXPECT_NE(row.english.find("~/.local/share/Harkwell/yt-dlp"), std::string_view::npos);
      EXPECT_NE(row.french.find("<dossier du programme>/lib/yt-dlp"), std::string_view::npos);
    }
  }
}

TEST_F(CatalogueTest, TextsKeepThePlaceholdersOfTheirKey) {
  for (const CatalogueRow& row : AllCatalogueRows()) {
    // Both keys are skipped because their '%' signs are not printf directives, so the extractor
    // would report noise for them.
    if (row.key == kTemplateHintKey || row.key == kYtdlpNotFoundKey) continue;
    // In these labels the '%' is plain text, so only the number of '%' signs in the French text
    // has to match the key.
    if (kLiteralPercentLabels.count(row.key) != 0) {
      EXPECT_EQ(CountOf(row.french, '%'), CountOf(row.key, '%')) << row.key;
      continue;
    }
    // The ordered lists must be equal, so a text may not drop, add or reorder directives. For
    // example, "(%d%%)" and "(%d %%)" both give "%d" then "%%", because the space lies outside
    // both directives.
    const auto keyPlaceholders = PrintfPlaceholders(row.key);
    EXPECT_EQ(PrintfPlaceholders(row.english), keyPlaceholders) << row.key;
    EXPECT_EQ(PrintfPlaceholders(row.french), keyPlaceholders) << row.key;
  }
}

TEST_F(CatalogueTest, GivenFormatTranslationsAndNamesAreExact) {
  struct Case {
    std::string_view key, french;
  };
  // Besides the formats, names such as "YouTube" and "MIDI" must come back unchanged in French.
  const Case cases[] = {
      {"Downloading: %.1f MB / %.1f MB (%d%%)", "Téléchargement : %.1f Mo / %.1f Mo (%d %%)"},
      {"Volume %d%%", "Volume %d%%"},
      {"%d kbps, %d Hz, %s", "%d kbps, %d Hz, %s"},
      {"%d-bit, %d Hz, %s", "%d-bit, %d Hz, %s"},
      {"%.0f kbps, %d Hz, %s", "%.0f kbps, %d Hz, %s"},
      {"Duration: %d hours, %d minutes, %d seconds", "Durée : %d heures, %d minutes, %d secondes"},
      {"Duration: %d minutes, %d seconds", "Durée : %d minutes, %d secondes"},
      {"Duration: %d seconds", "Durée : %d secondes"},
      {"Failed to start recording (error %d)", "Impossible de démarrer l'enregistrement (erreur %d)"},
      {"Imported %d stations", "%d stations importées"},
      {"Exported %d stations", "%d stations exportées"},
      {"Found %d stations", "%d stations trouvées"},
      {"%d episodes", "%d épisodes"},
      {"Playing %d episodes", "Lecture de %d épisodes"},
      {"Downloading %d episodes", "Téléchargement de %d épisodes"},
      {"Downloading %d episodes, %d skipped", "Téléchargement de %d épisodes, %d ignorés"},
      {"Exported %d subscriptions", "%d abonnements exportés"},
      {"%d results", "%d résultats"},
      {"Imported %d feeds", "%d flux importés"},
      {"Imported %d feeds, %d skipped", "%d flux importés, %d ignorés"},
      {"%d more loaded", "%d résultats supplémentaires chargés"},
      {"Removed %d cached files.", "%d fichiers en cache supprimés."},
      {"YouTube", "YouTube"},
      {"SoundTouch", "SoundTouch"},
      {"Speedy", "Speedy"},
      {"Signalsmith", "Signalsmith"},
      {"MIDI", "MIDI"},
      {"Options", "Options"},
      {"OK", "OK"},
      {"Tag", "Tag"},
  };
  // French is set once, since every case here is a French lookup.
  SetUiLanguage("fr");
  for (const Case& testCase : cases) EXPECT_EQ(Localize(testCase.key), testCase.french);
}

TEST_F(CatalogueTest, MenuShortcutsStayUntranslated) {
  for (const CatalogueRow& row : AllCatalogueRows()) {
    // Only rows whose key has a tab are checked, and AfterTab compares what follows the first tab.
    if (CountOf(row.key, '\t') == 0) continue;
    // The French text must have exactly one tab, followed by the key's shortcut unchanged and not
    // at position 0, so the label before it is never empty.
    EXPECT_EQ(CountOf(row.french, '\t'), 1u) << row.key;
    EXPECT_EQ(AfterTab(row.french), AfterTab(row.key)) << row.key;
    EXPECT_NE(row.french.find('\t'), 0u) << row.key;
  }
}

TEST_F(CatalogueTest, AccessKeysAndSurroundingSpacesAreKept) {
  for (const CatalogueRow& row : AllCatalogueRows()) {
    // Each text must keep the key's number of '&' signs, and the first '&' must be followed by a
    // character that is neither whitespace nor a tab, so it marks a real letter.
    const std::size_t ampersands = CountOf(row.key, '&');
    for (const std::string_view text : {row.english, row.french}) {
      EXPECT_EQ(CountOf(text, '&'), ampersands) << row.key << " -> " << text;
      const std::size_t at = text.find('&');
      if (at != std::string_view::npos) {
        // ASSERT stops the test before text[at + 1] is read past the end when a '&' is the last
        // character.
        ASSERT_LT(at + 1, text.size()) << text;
        EXPECT_EQ(std::isspace(static_cast<unsigned char>(text[at + 1])), 0) << text;
        EXPECT_NE(text[at + 1], '\t') << text;
      }
      // Leading and trailing spaces and newlines must equal the key's, because fragments such as "
      // moved below " are joined with other text.
      EXPECT_EQ(LeadingSpace(text), LeadingSpace(row.key)) << row.key;
      EXPECT_EQ(TrailingSpace(text), TrailingSpace(row.key)) << row.key;
    }
  }
}

// The access letter of a label, lower-cased; multi-byte letters as they stand.
std::string AccessLetter(std::string_view label) {
  const std::size_t at = label.find('&');
  // A label without '&' gives an empty string, so two such items in one menu would count as a
  // clash.
  if (at == std::string_view::npos) return {};
  // The letter is the byte after the '&' plus any UTF-8 continuation bytes (10xxxxxx), so "é"
  // stays as its two bytes. Only single-byte letters are lower-cased, because tolower works on one
  // byte.
  std::size_t length = 1;
  while (at + 1 + length < label.size() && (label[at + 1 + length] & 0xC0) == 0x80) ++length;
  std::string letter(label.substr(at + 1, length));
  if (length == 1) letter[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(letter[0])));
  return letter;
}

TEST_F(CatalogueTest, FrenchMenusHaveDistinctAccessLetters) {
  using Menu = std::vector<std::string_view>;
  // Each list is one menu, and letters only have to differ within a menu, not across menus.
  const Menu menus[] = {
      {"&File", "&Playback", "&Video", "&Help"},
      {"&Open...\tCtrl+O", "Add &Folder...\tCtrl+Shift+O", "&Playlist...\tCtrl+P",
       "Open &URL...\tCtrl+U", "&YouTube...\tCtrl+Y", "&Radio...\tCtrl+R",
       "&Add Stream to Favorites...\tCtrl+D", "&Podcasts...\tCtrl+Shift+P", "&Schedule...\tCtrl+S",
       "Song &History...\tCtrl+Shift+H", "Recent &Files", "&Hide to Tray\tCtrl+H",
       "O&ptions...\tCtrl+,", "E&xit\tAlt+F4"},
      {"&Play\tX", "Pa&use\tC", "&Stop\tV", "P&revious\tZ", "&Next\tB", "S&huffle\tH",
       "R&epeat\tE", "Seek &Backward\tLeft", "Seek &Forward\tRight", "&Beginning\tHome",
       "&Jump to Time...\tJ", "Volume &Up\tUp", "Volume &Down\tDown",
       "Speak &Elapsed\tCtrl+Shift+E", "Speak &Remaining\tCtrl+Shift+R",
       "Speak &Total\tCtrl+Shift+T"},
      {"&Fullscreen\tF11", "Cycle &Subtitles", "&Load Subtitle File...", "Subtitles &Off",
       "Cycle &Audio Track", "Cycle Aspect &Ratio", "Take Scr&eenshot"},
      {"&Readme", "Check for &Updates...", "&Loaded Plugins...", "C&lear YouTube cache...",
       "Audit dialog &layout..."},
      {"&Restore", "&Play/Pause", "&Stop", "P&revious", "&Next", "E&xit"},
  };
  SetUiLanguage("fr");
  for (const Menu& menu : menus) {
    std::set<std::string> letters;
    for (const std::string_view item : menu) {
      const std::string french = Localize(item);
      // insert(...).second is false when another item of the same menu already uses that letter.
      EXPECT_TRUE(letters.insert(AccessLetter(french)).second) << "duplicate letter in " << french;
    }
  }
}

// Fragments where a colon is not punctuation and so takes no space before it.
std::string WithoutBareColonFragments(std::string text) {
  // "hh:mm:ss" is removed before "mm:ss"; in the other order "mm:ss" would be cut out of it,
  // leaving "hh:" with a colon that has no space before it.
  for (const std::string_view fragment : {"://", ":8000", "hh:mm:ss", "mm:ss"}) {
    // Each search starts again from the beginning after an erase, so every occurrence is removed,
    // including ones brought together by an earlier cut.
    for (std::size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment)) {
      text.erase(at, fragment.size());
    }
  }
  return text;
}

TEST_F(CatalogueTest, FrenchTextsFollowFrenchTypography) {
  for (const CatalogueRow& row : AllCatalogueRows()) {
    const std::string french = WithoutBareColonFragments(std::string(row.french));
    for (std::size_t at = 0; at < french.size(); ++at) {
      if (french[at] != ':' && french[at] != '?' && french[at] != '!') continue;
      // The at > 0 test keeps the index in range and also fails a text that begins with ':', '?'
      // or '!'.
      EXPECT_TRUE(at > 0 && french[at - 1] == ' ') << "no space before '" << french[at]
                                                   << "' in " << row.french;
    }
    // This searches the unstripped French text, and French texts must write "Mo" rather than "MB".
    EXPECT_EQ(row.french.find(" MB"), std::string_view::npos) << row.french;
  }
}

}  // namespace
}  // namespace harkwell::test
