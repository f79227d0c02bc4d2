// The dialog's table: the pages in order, every input named by a label right
// before it, every text in the catalogue, and the audit's findings.
#include <gtest/gtest.h>

#include <set>

#include "i18n/catalogue.h"
#include "i18n/ui_language.h"
#include "options/layout_audit.h"
#include "options/options_layout.h"

namespace harkwell {
namespace {

// The test walks every page and control of OptionsPages with the interface set to French, so each
// page label and each non-empty control text must have a French catalogue entry; the language goes
// back to English at the end.
TEST(OptionsLayoutTest, PagesInOrderAndEveryInputLabelled) {
  const std::vector<std::string_view> expected = {"Playback", "Recording", "Downloads", "Speech", "Movement",
                                                  "Global Hotkeys", "Effects", "Advanced", "YouTube", "SoundTouch",
                                                  "Speedy", "Signalsmith", "MIDI"};
  BuildCatalogue();
  SetUiLanguage("fr");
  // ids gathers the id of every control on all pages; a failed insert means two controls share an
  // id, and then FindOptionsControl could not return both of them.
  std::set<int> ids;
  const auto& pages = OptionsPages();
  ASSERT_EQ(pages.size(), expected.size());
  for (std::size_t p = 0; p < pages.size(); ++p) {
    EXPECT_EQ(pages[p].label, expected[p]);
    EXPECT_NE(FindCatalogueText(UiLanguage::French, pages[p].label), nullptr) << pages[p].label;
    const auto& controls = pages[p].controls;
    for (std::size_t i = 0; i < controls.size(); ++i) {
      const OptionsControl& control = controls[i];
      EXPECT_TRUE(ids.insert(control.id).second) << "control " << control.id << " twice";
      int page = -1;
      // FindOptionsControl must hand back the very control object held in the table, not an equal
      // one, and report its page index through the out parameter, here p.
      EXPECT_EQ(FindOptionsControl(control.id, &page), &control);
      EXPECT_EQ(page, static_cast<int>(p));
      if (!control.text.empty()) {
        EXPECT_NE(FindCatalogueText(UiLanguage::French, control.text), nullptr) << control.text;
      }
      // Checks and buttons show their own caption, so only the other input kinds need a kLabel
      // control directly before them.
      const bool ownText = control.kind == OptionsControlKind::kCheck || control.kind == OptionsControlKind::kButton;
      if (IsInputControl(control.kind) && !ownText) {
        ASSERT_GT(i, 0u) << control.id;
        EXPECT_EQ(controls[i - 1].kind, OptionsControlKind::kLabel) << control.id << " has no label before it";
      }
      // Text is empty exactly for inputs that lean on the label before them, so labels, checks,
      // buttons and every non-input control must carry text.
      EXPECT_EQ(control.text.empty(), IsInputControl(control.kind) && !ownText) << control.id;
    }
  }
  SetUiLanguage("en");
}

TEST(OptionsLayoutTest, TheAuditListsEveryPageAndTheSharedAccessKeys) {
  BuildCatalogue();
  SetUiLanguage("en");
  const std::string report = DialogLayoutAudit();
  // The count matches the thirteen names in the first test, and pages are numbered from 1: Global
  // Hotkeys, sixth in that list, is Page 6.
  EXPECT_NE(report.find("Options dialog: 13 pages"), std::string::npos);
  EXPECT_NE(report.find("Page 6: Global Hotkeys"), std::string::npos);
  EXPECT_NE(report.find("  902 spin button, labelled \"Rewind on pause (ms):\""), std::string::npos) << report;
  // The catalogue's Playback texts give M to three controls and F to two.
  EXPECT_NE(report.find("Playback: Alt+M is shared by \"Minimize to system tray\", \"Allow multiple instances\", "
                        "\"Volume step:\""),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("Playback: Alt+F is shared by"), std::string::npos);
  // Every input has its label, so the audit's missing-label warning must not appear anywhere in
  // the report.
  EXPECT_EQ(report.find("has no label"), std::string::npos);
}

}  // namespace
}  // namespace harkwell
