// SPDX-License-Identifier: GPL-3.0-or-later
// The installed program's own options, run as a user would: without any
// display, so that nothing of Qt may have started before they are handled.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_process.h"

namespace selvane {
namespace {

struct TResult {
  int exitCode;
  std::string text;
};

// Runs the program with `args`, no display and no platform chosen; `text` is
// its standard output, or its standard error with `stderrOnly`. A program
// that starts its window instead (it may, given -platform offscreen) is ended
// after a generous 20 s with exit code 124.
TResult RunWithoutDisplay(const std::vector<std::string>& args, bool stderrOnly) {
  std::vector<std::string> argv = {
      "/bin/sh", "-c",
      std::string("exec timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \"$0\" \"$@\"") +
          (stderrOnly ? " 2>&1 >/dev/null" : " 2>/dev/null"),
      SELVANE_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  test::TChildProcess p(argv, {});
  const int code = p.Finish();
  return {code, p.output};
}

TEST(SelvaneOptions, HelpAndVersionNeedNoDisplay) {
  const TResult version = RunWithoutDisplay({"--version"}, false);
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.text.substr(0, version.text.find('\n')), "selvane " SELVANE_VERSION);
  const TResult help = RunWithoutDisplay({"-platform", "offscreen", "--help"}, false);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.text.rfind("Usage: selvane", 0), 0u) << help.text;
  EXPECT_EQ(RunWithoutDisplay({"--help"}, true).text, "");
}

TEST(SelvaneOptions, UnknownOptionIsOneLineOnStandardErrorAndCodeTwo) {
  const TResult bad = RunWithoutDisplay({"--bogus"}, true);
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_EQ(bad.text, "selvane: unknown option '--bogus'; 'selvane --help' lists the options\n");
  EXPECT_EQ(RunWithoutDisplay({"--bogus"}, false).text, "");
}

TEST(SelvaneOptions, VersionToAFullDiskFailsWithOneLine) {
  test::TChildProcess p({"/bin/sh", "-c",
                         "exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \"$0\" --version 2>&1 >/dev/full",
                         SELVANE_EXE},
                        {});
  EXPECT_EQ(p.Finish(), 1);
  EXPECT_EQ(p.output, "selvane: write error: No space left on device\n");
}

}  // namespace
}  // namespace selvane
