// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/config_file.h"

#include <cstdlib>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <random>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "values/scales.h"
#include "support/recording_dialogs.h"

namespace selvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using test::TRecordingDialogs;
using test::TShownBox;

// Each field starts at the value a read with no usable key must leave, so a row names just what
// differs. An empty `messages` is itself a check: no box may have been shown.
struct Expect {
  int32_t clock = kDefaultClock;
  float intercept = kDefaultIntercept;
  float maxSine = kDefaultMaxSine;
  std::vector<std::string> messages = {};
};

struct FileCase {
  const char* name;
  std::string text;
  Expect want;
};

// The clock lives in a global that outlasts a test, so `TearDown` puts the default back.
// `GetConfig()` is not restored here; the tests rely on the next read resetting it.
class ConfigFileTest : public ::testing::Test {
 protected:
  void TearDown() override { Clock.store(kDefaultClock); }
  // Floats are compared exactly, which works because both sides are single precision. The texts
  // are compared as a whole list, so a missing, extra or reordered box fails. The label names the
  // row, since these checks don't stop the loop.
  void ExpectSettings(const Expect& want, const TRecordingDialogs& dialogs, const std::string& label) {
    EXPECT_EQ(ClockHz(), want.clock) << label;
    EXPECT_EQ(GetConfig().Intercept, want.intercept) << label;
    EXPECT_EQ(GetConfig().MaxSine, want.maxSine) << label;
    EXPECT_EQ(dialogs.Texts(), want.messages) << label;
    for (const TShownBox& b : dialogs.shown) EXPECT_EQ(b.caption, "Error") << label;
  }
  // Process id and test name keep tests that run side by side out of each other's files. This is
  // just the path; a test that needs the folder creates it and removes it at its end.
  std::filesystem::path dir_ = std::filesystem::path(::testing::TempDir()) /
                               ("cfg-" + std::to_string(::getpid()) + "-" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

// The rows pin the order of steps. A clock is truncated before its range check: 75000000.7 becomes
// 75000000 and passes, 19999999.99 becomes 19999999 and is refused. A value out of range brings a
// box and leaves the default, while a key without a number leaves it silently. Boxes come in the
// order clock, intercept, maxsine, whatever the order in the text. The check for equal amplitudes
// also sees defaults: `maxsine=0.033` alone collides with the default intercept, and both go back
// to their defaults.
TEST_F(ConfigFileTest, FileTexts) {
  const std::string clockMsg = kBadClockText, interceptMsg = kBadInterceptText, maxMsg = kBadMaxSineText;
  const FileCase cases[] = {
      {"upper case key", "CLOCK=48E6", {.clock = 48000000}},
      {"fraction truncated", "clock=48000000.9", {.clock = 48000000}},
      {"top of range after truncation", "clock=75000000.7", {.clock = 75000000}},
      {"bottom of range", "clock=20000000", {.clock = 20000000}},
      {"bottom of intercept", "intercept=0", {.intercept = 0.0f}},
      {"top of intercept", "intercept=1", {.intercept = 1.0f}},
      {"bottom of maxsine", "maxsine=0", {.maxSine = 0.0f}},
      {"below range after truncation", "clock=19999999.99", {.messages = {clockMsg}}},
      {"above range", "clock=80000000", {.messages = {clockMsg}}},
      {"blank before =", "clock =48000000", {}},
      {"blank ends the number", "clock=48000000 Hz", {.clock = 48000000}},
      {"key inside a longer word", "refclock=60000000", {.clock = 60000000}},
      {"first occurrence wins", "clock=40000000\r\nclock=60000000", {.clock = 40000000}},
      {"line break after the key", "clock=\r\n60000000", {.clock = 60000000}},
      {"next key after the key", "clock=\nintercept=0.05", {.intercept = 0.05f}},
      {"comma ends the number", "intercept=0,05", {.intercept = 0.0f}},
      {"negative intercept", "intercept=-0.1", {.messages = {interceptMsg}}},
      {"intercept too large", "intercept=2", {.messages = {interceptMsg}}},
      {"no number", "maxsine=abc", {}},
      {"top of maxsine", "maxsine=5", {.maxSine = 5.0f}},
      {"maxsine too large", "maxsine=5.01", {.messages = {maxMsg}}},
      // Beyond the table: the number syntax and the independence of the checks.
      {"three keys, LF only",
       "clock=30e6\nintercept=.1\nmaxsine=+2.5e0\n",
       {.clock = 30000000, .intercept = 0.1f, .maxSine = 2.5f}},
      {"all three out of range", "maxsine=9 clock=1 intercept=7", {.messages = {clockMsg, interceptMsg, maxMsg}}},
      {"exponent without digits", "clock=5e", {}},
      {"lone sign", "clock=-", {}},
      {"a lone point is no number", "intercept=.", {}},
      {"no digit before the exponent", "maxsine=.e3", {}},
      {"sign and point only", "intercept=-.", {}},
      {"a prefix is not read: 50M is 50 Hz", "clock=50M", {.messages = {clockMsg}}},
      {"too large for a double", "clock=1e999", {.messages = {clockMsg}}},
      {"too large for the clock", "clock=1e20", {.messages = {clockMsg}}},
      {"CR only line breaks", "intercept=0.2\rclock=21000000", {.clock = 21000000, .intercept = 0.2f}},
      {"second point ends the number", "maxsine=1.2.3", {.maxSine = 1.2f}},
      {"equal amplitudes fall back to the defaults", "intercept=0.5 maxsine=0.5", {.messages = {kEqualAmplitudesText}}},
      {"maxsine equal to the default intercept", "maxsine=0.033", {.messages = {kEqualAmplitudesText}}},
  };
  // Nothing is reset between rows, so a value left over from the row before would show. "bottom of
  // maxsine" leaves 0, for example, and the next row expects the default again. The dialogs are
  // new for each row to keep its boxes apart.
  for (const FileCase& c : cases) {
    TRecordingDialogs dialogs;
    ReadConfigText(c.text, dialogs);
    ExpectSettings(c.want, dialogs, c.name);
  }
}

// The long literals are the floats nearest to 0.033 and 2.55, written out as doubles. Widening a
// float is exact, so a setting kept in double precision would fail here.
TEST_F(ConfigFileTest, DefaultsAreSinglePrecision) {
  TRecordingDialogs dialogs;
  ReadConfigText("", dialogs);
  EXPECT_EQ(static_cast<double>(GetConfig().Intercept), 0.032999999821186066);
  EXPECT_EQ(static_cast<double>(GetConfig().MaxSine), 2.549999952316284);
  EXPECT_THAT(dialogs.shown, IsEmpty());
}

// The first read moves clock and intercept off their defaults, and the empty text must bring both
// back. Both reads share one `dialogs`, so a box from either would fail the check.
TEST_F(ConfigFileTest, ReadingResetsEarlierValues) {
  TRecordingDialogs dialogs;
  ReadConfigText("clock=30000000 intercept=0.1", dialogs);
  ReadConfigText("", dialogs);
  ExpectSettings({}, dialogs, "second read");
}

TEST_F(ConfigFileTest, Files) {
  std::filesystem::create_directories(dir_);
  const std::string path = (dir_ / kConfigFileName).string();
  // The old entry goes first because an earlier row may have left a folder, FIFO or link there:
  // opening a FIFO could block, and writing through a link would change its target. The temporary
  // stream closes at the end of the statement, so the bytes are in the file before it is read.
  auto write = [&](const std::string& bytes) {
    std::filesystem::remove_all(path);
    std::ofstream(path, std::ios::binary) << bytes;
  };
  // A row carries a function instead of a text because some entries are not plain files.
  struct Case {
    const char* name;
    std::function<void()> make;
    Expect want;
  };
  std::string junk(4096, '\0');
  // The fixed seed gives the same bytes on every run, so the junk can't form a key by chance in
  // one run and not in another.
  std::mt19937 rng(7);
  for (char& c : junk) c = static_cast<char>(rng());
  std::string big(10 * 1000 * 1000, 'x');
  // A line break at 80, 161, 242 and so on makes lines of 80 characters. The key comes after all
  // of them, so it is found only if the search reaches the end of the text.
  for (size_t i = 80; i < big.size(); i += 81) big[i] = '\n';
  big += "\nclock=33000000\n";
  const Case cases[] = {
      {"no file", [&] { std::filesystem::remove_all(path); }, {}},
      {"a directory where the file should be",
       [&] {
         std::filesystem::remove_all(path);
         std::filesystem::create_directory(path);
       },
       {}},
      {"empty file", [&] { write(""); }, {}},
      {"binary junk", [&] { write(junk); }, {}},
      {"binary junk around a key",
       [&] { write(junk + std::string("\nclock=25000000\n") + junk); },
       {.clock = 25000000}},
      {"10 MB file", [&] { write(big); }, {.clock = 33000000}},
      {"a good file",
       [&] { write("clock=60000000\r\nintercept=0.02\r\nmaxsine=3\r\n"); },
       {.clock = 60000000, .intercept = 0.02f, .maxSine = 3.0f}},
      // Only a regular file is read: a FIFO would hold the start in its
      // open, /dev/zero would never end.
      {"a FIFO without a writer",
       [&] {
         // `mkfifo` fails if the name is taken, so whatever the row before left has to go first.
         std::filesystem::remove_all(path);
         ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
       },
       {}},
      {"a link to /dev/zero",
       [&] {
         std::filesystem::remove_all(path);
         std::filesystem::create_symlink("/dev/zero", path);
       },
       {}},
      {"a link to a good file is followed",
       [&] {
         // `remove_all` takes away a link itself and not what it points to, so the link to
         // /dev/zero from the row before goes without touching the device.
         std::filesystem::remove_all(path);
         std::ofstream(path + ".real", std::ios::binary) << "clock=61000000\n";
         std::filesystem::create_symlink(path + ".real", path);
       },
       {.clock = 61000000}},
      {"a file at the size limit",
       [&] {
         std::string at(kMaxConfigBytes - 16, ' ');
         at += "clock=62000000\n";
         write(at.substr(0, kMaxConfigBytes));
       },
       {.clock = 62000000}},
      // Sparse: its size says enough, nothing of it is read.
      {"a file over the size limit",
       [&] {
         // The valid key at the front is a probe: if the file were read despite its size, the
         // clock would be 63000000 instead of the default.
         write("clock=63000000\n");
         std::filesystem::resize_file(path, std::uintmax_t{1} << 30);
       },
       {.messages = {ConfigTooLargeText(path)}}},
  };
  // All rows use the same path, so `make` has to replace what stands there before the read.
  for (const Case& c : cases) {
    c.make();
    TRecordingDialogs dialogs;
    ReadConfig(path, dialogs);
    ExpectSettings(c.want, dialogs, c.name);
  }
  std::filesystem::remove_all(dir_);
}

// Each place holds a file with a clock of its own, so the settings read show
// which file was taken.
TEST_F(ConfigFileTest, ConfigLocation) {
  namespace fs = std::filesystem;
  // All three places lie under `dir_`, so one `remove_all` clears them and no real user folder is
  // touched.
  const fs::path exeDir = dir_ / "bin", xdg = dir_ / "xdg", home = dir_ / "home";
  const std::string besideExe = (exeDir / kConfigFileName).string();
  const std::string inXdg = (xdg / "selvane" / kConfigFileName).string();
  const std::string inHome = (home / ".config" / "selvane" / kConfigFileName).string();
  auto put = [](const std::string& path, int clock) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << "clock=" << clock << "\n";
  };
  // `wantPath` is checked even where no file exists: the choice must still name a place, and
  // reading it then gives the defaults without a box.
  struct Case {
    const char* name;
    bool fileBesideExe, dirBesideExe, fileInXdg, fileInHome;
    const char* xdgValue;  // "@" stands for the absolute xdg folder
    bool homeSet;
    std::string wantPath;
    int32_t wantClock;
  };
  const Case cases[] = {
      {"file beside the executable wins", true, false, true, true, "@", true, besideExe, 21000000},
      {"none beside: XDG_CONFIG_HOME", false, false, true, true, "@", true, inXdg, 22000000},
      {"XDG_CONFIG_HOME unset: HOME/.config", false, false, true, true, nullptr, true, inHome, 23000000},
      {"relative XDG_CONFIG_HOME ignored", false, false, true, true, "xdg", true, inHome, 23000000},
      {"empty XDG_CONFIG_HOME ignored", false, false, true, true, "", true, inHome, 23000000},
      {"a folder named like the file beside", false, true, true, false, "@", true, inXdg, 22000000},
      {"no file anywhere: defaults", false, false, false, false, "@", true, inXdg, kDefaultClock},
      {"no usable home: beside, defaults", false, false, false, false, nullptr, false, besideExe, kDefaultClock},
  };
  for (const Case& c : cases) {
    // Without this, a file put down by an earlier row would still be found and could win over the
    // place this row expects.
    fs::remove_all(dir_);
    fs::create_directories(exeDir);
    if (c.fileBesideExe) put(besideExe, 21000000);
    if (c.dirBesideExe) fs::create_directories(besideExe);
    if (c.fileInXdg) put(inXdg, 22000000);
    if (c.fileInHome) put(inHome, 23000000);
    // These strings must outlive the call below, which gets pointers into them.
    const std::string xdgAbs = xdg.string(), homeAbs = home.string();
    // The null test comes first because a `std::string` can't be built from a null pointer. Null,
    // "" and the relative "xdg" are passed on unchanged, as they are the cases under test.
    const char* xdgValue = c.xdgValue && std::string(c.xdgValue) == "@" ? xdgAbs.c_str() : c.xdgValue;
    const std::string path = ChooseConfigPath(exeDir.string(), xdgValue, c.homeSet ? homeAbs.c_str() : nullptr);
    EXPECT_EQ(path, c.wantPath) << c.name;
    TRecordingDialogs dialogs;
    ReadConfig(path, dialogs);
    ExpectSettings({.clock = c.wantClock}, dialogs, c.name);
  }
  fs::remove_all(dir_);
}

// Sets an environment variable for one scope and puts the old value back.
class TScopedEnv {
 public:
  TScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied, since the pointer from `getenv` may become invalid once the
    // variable is changed.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~TScopedEnv() {
    // A variable that was not set before is removed again, not left as an empty string; the
    // optional keeps the two apart.
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  // Just the pointer is kept, so the name must outlive the object; the string literals used below
  // do.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DefaultConfigPath, ReadsTheEnvironment) {
  // The test binary's folder holds no Selvane.cfg, so the per-user place is taken.
  TScopedEnv home("HOME", "/nonexistent/home");
  {
    TScopedEnv xdg("XDG_CONFIG_HOME", "/nonexistent/cfg");
    EXPECT_EQ(DefaultConfigPath(), "/nonexistent/cfg/selvane/Selvane.cfg");
  }
  // The inner scope has put back whatever the test run was started with, so the variable must be
  // unset explicitly for HOME to decide.
  TScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(DefaultConfigPath(), "/nonexistent/home/.config/selvane/Selvane.cfg");
}

// An empty result means the key is absent or no digits follow it, as in "e5", "." or "-". In
// "1.5e2x" the x ends the number, giving 150. The expected values are exact in binary, so plain
// equality holds.
TEST(ParseKey, FindsTheNumberAfterTheKey) {
  EXPECT_EQ(ParseKey("a=1", "b="), std::nullopt);
  EXPECT_EQ(ParseKey("a=1.5e2x", "a="), 150.0);
  EXPECT_EQ(ParseKey("a=e5", "a="), std::nullopt);
  EXPECT_EQ(ParseKey("a=.", "a="), std::nullopt);
  EXPECT_EQ(ParseKey("a=-", "a="), std::nullopt);
  EXPECT_EQ(ParseKey("a=", "a="), std::nullopt);
  EXPECT_EQ(ParseKey("a=-2.5e-1", "a="), -0.25);
}

}  // namespace
}  // namespace selvane
