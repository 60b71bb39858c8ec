// The command line as the entry reads it before Qt starts.
#include "entry/command_line.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace selvane {
namespace {

struct TRun {
  std::optional<int> exitCode;
  std::string out, err;
};

TRun RunCommandLine(std::vector<const char*> args) {
  args.insert(args.begin(), "selvane");
  std::ostringstream out, err;
  TRun r;
  r.exitCode = HandleCommandLine(static_cast<int>(args.size()), args.data(), out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

TEST(CommandLine, HelpAndVersionPrintAndEnd) {
  struct Case {
    std::vector<const char*> args;
    const char* firstLine;
  };
  const Case cases[] = {
      {{"--help"}, "Usage: selvane [QT OPTION]..."},
      {{"-h"}, "Usage: selvane [QT OPTION]..."},
      {{"--version"}, "selvane " SELVANE_VERSION},
      // Qt's options before them are passed over, and the first of the two wins.
      {{"-platform", "offscreen", "-style=Fusion", "--version", "--help"}, "selvane " SELVANE_VERSION},
      {{"--help", "--bogus"}, "Usage: selvane [QT OPTION]..."},
  };
  for (const Case& c : cases) {
    const TRun r = RunCommandLine(c.args);
    EXPECT_EQ(r.exitCode, 0) << c.args[0];
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.firstLine) << c.args[0];
    EXPECT_EQ(r.err, "") << c.args[0];
  }
  EXPECT_NE(RunCommandLine({"--version"}).out.find("License GPL-3.0-or-later"), std::string::npos);
  EXPECT_NE(RunCommandLine({"--help"}).out.find("man selvane"), std::string::npos);
}

TEST(CommandLine, QtOptionsStartTheProgram) {
  const std::vector<std::vector<const char*>> cases = {
      {},
      {"-platform", "offscreen"},
      {"--platform", "offscreen", "-style", "Fusion", "-reverse"},
      {"-style=Fusion", "--stylesheet=look.qss", "-qwindowgeometry", "800x540+0+0"},
      {"-display", ":17", "-name", "bench", "-widgetcount", "-qmljsdebugger=port:1234"},
      // A value that looks like an option is still the value.
      {"-qwindowtitle", "--help"},
  };
  for (const auto& args : cases) {
    const TRun r = RunCommandLine(args);
    EXPECT_EQ(r.exitCode, std::nullopt) << (args.empty() ? "" : args[0]) << ": " << r.err;
    EXPECT_EQ(r.out + r.err, "");
  }
}

TEST(CommandLine, AnythingElseEndsWithOneLineAndCodeTwo) {
  struct Case {
    std::vector<const char*> args;
    const char* line;
  };
  const Case cases[] = {
      {{"--bogus"}, "selvane: unknown option '--bogus'; 'selvane --help' lists the options\n"},
      {{"-v"}, "selvane: unknown option '-v'; 'selvane --help' lists the options\n"},
      {{"--version=2"}, "selvane: unknown option '--version=2'; 'selvane --help' lists the options\n"},
      {{"-reverse=yes"}, "selvane: unknown option '-reverse=yes'; 'selvane --help' lists the options\n"},
      {{"sweep.csv"}, "selvane: unexpected argument 'sweep.csv'; 'selvane --help' lists the options\n"},
      {{"-"}, "selvane: unexpected argument '-'; 'selvane --help' lists the options\n"},
      {{"-style", "Fusion", "-platform"},
       "selvane: missing value for option '-platform'; 'selvane --help' lists the options\n"},
      // The first bad word decides, before a later --help.
      {{"-x", "--help"}, "selvane: unknown option '-x'; 'selvane --help' lists the options\n"},
  };
  for (const Case& c : cases) {
    const TRun r = RunCommandLine(c.args);
    EXPECT_EQ(r.exitCode, kBadUsageExitCode) << c.args[0];
    EXPECT_EQ(r.err, c.line);
    EXPECT_EQ(r.out, "") << c.args[0];
  }
}

}  // namespace
}  // namespace selvane
