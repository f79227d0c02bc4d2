// Which seek units can be chosen and how comma and period step between them.
#include <gtest/gtest.h>

#include "i18n/catalogue.h"
#include "player/seek_units.h"

namespace harkwell {
namespace {

class SeekUnitsTest : public ::testing::Test {
 protected:
  // The catalogue supplies the unit names the cycle returns; every unit and the chapter switch
  // start off, so each test enables only what it needs.
  void SetUp() override {
    BuildCatalogue();
    settings_.seekAmountEnabled.fill(false);
    settings_.chapterSeek = false;
  }
  void Enable(std::initializer_list<int> units) {
    for (int unit : units) settings_.seekAmountEnabled[static_cast<std::size_t>(unit)] = true;
  }
  Settings settings_;
};

// With no usable unit the cycle falls back to unit 1, named "5 seconds", whatever the current unit
// was.
TEST_F(SeekUnitsTest, NoUsableUnitFallsBackToFiveSeconds) {
  settings_.currentSeek = 7;
  EXPECT_EQ(CycleSeekUnit(settings_, +1, {}), "5 seconds");
  EXPECT_EQ(settings_.currentSeek, 1);
}

// With units 0, 4 and 9 enabled, stepping never wraps: +1 past the last usable unit and -1 past
// the first both stay where they are.
TEST_F(SeekUnitsTest, StepsOverUnusableUnitsAndNeverWraps) {
  Enable({0, 4, 9});
  settings_.currentSeek = 0;
  const SeekUnitContext single{1, false};  // track units need two entries
  EXPECT_EQ(CycleSeekUnit(settings_, +1, single), "1 minute");
  EXPECT_EQ(CycleSeekUnit(settings_, +1, single), "1 minute");  // the last usable one repeats
  EXPECT_EQ(settings_.currentSeek, 4);
  const SeekUnitContext queue{3, false};
  // With three entries unit 9 becomes usable and is the step after 4.
  EXPECT_EQ(CycleSeekUnit(settings_, +1, queue), "1 track");
  EXPECT_EQ(CycleSeekUnit(settings_, -1, queue), "1 minute");
  EXPECT_EQ(CycleSeekUnit(settings_, -1, queue), "1 second");
  EXPECT_EQ(CycleSeekUnit(settings_, -1, queue), "1 second");
}

TEST_F(SeekUnitsTest, AnUnusableCurrentUnitBecomesTheFirstUsable) {
  Enable({2, 3});
  settings_.currentSeek = 8;
  // Unit 3 is the 30-second unit (see SeekUnitSeconds(3)), so from unusable unit 8 the cycle lands
  // among the enabled units 2 and 3.
  EXPECT_EQ(CycleSeekUnit(settings_, +1, {}), "30 seconds");
}

TEST_F(SeekUnitsTest, TheChapterUnitNeedsChaptersAndItsSwitch) {
  settings_.chapterSeek = true;
  EXPECT_FALSE(IsSeekUnitUsable(settings_, kChapterSeekUnit, {1, false}));
  EXPECT_TRUE(IsSeekUnitUsable(settings_, kChapterSeekUnit, {1, true}));
  settings_.chapterSeek = false;
  EXPECT_FALSE(IsSeekUnitUsable(settings_, kChapterSeekUnit, {1, true}));
}

TEST_F(SeekUnitsTest, SecondsOfUnitsAndTheFirstTimeUnit) {
  EXPECT_EQ(SeekUnitSeconds(3), 30);
  EXPECT_EQ(SeekUnitSeconds(8), 3600);
  // Indexes outside the table, high or negative, count as 5 seconds, matching the fallback unit.
  EXPECT_EQ(SeekUnitSeconds(12), 5);
  EXPECT_EQ(SeekUnitSeconds(-3), 5);
  // -1 means no time unit is enabled.
  EXPECT_EQ(FirstEnabledTimeUnit(settings_), -1);
  Enable({9, 5});
  EXPECT_EQ(FirstEnabledTimeUnit(settings_), 5);
}

}  // namespace
}  // namespace harkwell
