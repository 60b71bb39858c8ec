// SPDX-License-Identifier: GPL-3.0-or-later
// The level reference kept in "Selvane.cfg": read with the hardware keys
// (which read as before beside it), written back without touching any other
// byte, and falling back to dB re 1 V without a box.
#include "config/level_reference_setting.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "support/recording_dialogs.h"
#include "values/scales.h"

namespace selvane {
namespace {

class LevelReferenceSettingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::path(::testing::TempDir()) /
          ("selvane_levelref_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
           std::to_string(getpid()));
    std::filesystem::remove_all(dir);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    Clock.store(kDefaultClock);
    test::TRecordingDialogs quiet;
    ReadConfigText("", quiet);
  }
  static std::string Read(const std::filesystem::path& p) {
    std::stringstream s;
    s << std::ifstream(p, std::ios::binary).rdbuf();
    return s.str();
  }
  std::filesystem::path dir;
};

TEST_F(LevelReferenceSettingTest, ReadWithTheHardwareKeysWhichReadAsBefore) {
  struct Case {
    const char* text;
    TLevelReference want;
  };
  const Case cases[] = {
      {"levelreference=1\r\n", TLevelReference::ReOutput},
      {"clock=48000000\r\nLevelReference=1\r\nmaxsine=2.5\r\n", TLevelReference::ReOutput},
      {"levelreference=0\r\n", TLevelReference::ReOneVolt},
      {"", TLevelReference::ReOneVolt},
      // Damaged: whatever is not 0 or 1 is the default, without a box.
      {"levelreference=2\r\n", TLevelReference::ReOneVolt},
      {"levelreference=output\r\n", TLevelReference::ReOneVolt},
      {"levelreference=1.5\r\n", TLevelReference::ReOneVolt},
      {"levelreference=\r\n", TLevelReference::ReOneVolt},
      // The first occurrence counts, as for every key.
      {"levelreference=1\nlevelreference=0\n", TLevelReference::ReOutput},
  };
  for (const Case& c : cases) {
    test::TRecordingDialogs dialogs;
    ReadConfigText("clock=48000000\r\n", dialogs);
    ReadConfigText(c.text, dialogs);
    EXPECT_EQ(LevelReferenceSetting(), c.want) << c.text;
    EXPECT_TRUE(dialogs.shown.empty()) << c.text;
  }
  // The hardware keys beside it read as they did without it.
  test::TRecordingDialogs dialogs;
  ReadConfigText("levelreference=1\nclock=48000000\nintercept=0.05\nmaxsine=2.5\n", dialogs);
  EXPECT_EQ(ClockHz(), 48000000);
  EXPECT_EQ(GetConfig().Intercept, 0.05f);
  EXPECT_EQ(GetConfig().MaxSine, 2.5f);
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(LevelReferenceSettingTest, WrittenBackWithEveryOtherByteAsItWas) {
  struct Case {
    const char* before;
    TLevelReference ref;
    const char* after;
  };
  const Case cases[] = {
      {"", TLevelReference::ReOutput, "levelreference=1\n"},
      {"clock=48000000", TLevelReference::ReOutput, "clock=48000000\nlevelreference=1\n"},
      {"clock=48000000\r\n", TLevelReference::ReOutput, "clock=48000000\r\nlevelreference=1\r\n"},
      {"clock=48000000\nLEVELREFERENCE=1 # mine\nmaxsine=2.5\n", TLevelReference::ReOneVolt,
       "clock=48000000\nLEVELREFERENCE=0 # mine\nmaxsine=2.5\n"},
      {"levelreference= 1\n", TLevelReference::ReOneVolt, "levelreference=0 1\n"},
      {"levelreference=0", TLevelReference::ReOutput, "levelreference=1"},
      {"levelreference=\r\n1\r\n", TLevelReference::ReOutput, "levelreference=1\r\n1\r\n"},
  };
  for (const Case& c : cases) {
    const std::string out = WithLevelReference(c.before, c.ref);
    EXPECT_EQ(out, c.after) << c.before;
    // And it reads back as written.
    test::TRecordingDialogs dialogs;
    ReadConfigText(out, dialogs);
    EXPECT_EQ(LevelReferenceSetting(), c.ref) << c.before;
  }
}

TEST_F(LevelReferenceSettingTest, SavedIntoTheFileReadAtStartOrANewOne) {
  const std::filesystem::path cfg = dir / "selvane" / kConfigFileName;
  std::string why;
  ASSERT_TRUE(SaveLevelReferenceSetting(cfg.string(), TLevelReference::ReOutput, why)) << why;  // folders made
  EXPECT_EQ(Read(cfg), "levelreference=1\n");
  std::ofstream(cfg, std::ios::binary) << "clock=48000000\r\nlevelreference=1\r\n";
  test::TRecordingDialogs dialogs;
  ReadConfig(cfg.string(), dialogs);
  EXPECT_EQ(SettingsFilePath(), cfg.string());
  EXPECT_EQ(LevelReferenceSetting(), TLevelReference::ReOutput);
  ASSERT_TRUE(SaveLevelReferenceSetting(cfg.string(), TLevelReference::ReOneVolt, why)) << why;
  EXPECT_EQ(Read(cfg), "clock=48000000\r\nlevelreference=0\r\n");
  // A missing file gives the default and remembers where it would be.
  ReadConfig((dir / "none.cfg").string(), dialogs);
  EXPECT_EQ(LevelReferenceSetting(), TLevelReference::ReOneVolt);
  EXPECT_EQ(SettingsFilePath(), (dir / "none.cfg").string());
  // Not a regular file: refused, nothing made of it.
  EXPECT_FALSE(SaveLevelReferenceSetting(dir.string(), TLevelReference::ReOutput, why));
  EXPECT_EQ(why, "Not a regular file.");
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
}  // namespace selvane
