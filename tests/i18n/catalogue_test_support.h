// Test helper: the whole catalogue as one list of rows, and a fixture that
// rebuilds the program's tables and restores the UI language around each test.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "i18n/catalogue.h"
#include "i18n/catalogue_rows.h"
#include "i18n/ui_language.h"

namespace harkwell::test {

inline std::vector<CatalogueRow> AllCatalogueRows() {
  std::vector<CatalogueRow> rows;
  for (const auto block : {IdentifierRows(), MessageRows(), SettingsRows(), MenuAndDialogRows()}) {
    rows.insert(rows.end(), block.begin(), block.end());
  }
  return rows;
}

class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildCatalogue();
    SetUiLanguage("en");
  }
  void TearDown() override { SetUiLanguage("en"); }
};

}  // namespace harkwell::test
