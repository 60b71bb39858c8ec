// SPDX-License-Identifier: GPL-3.0-or-later
// The command line as the entry reads it before Qt starts.
#include "entry/command_line.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace selvane {
namespace {

// What one call left behind. An empty exitCode means the command line asked for nothing that ends
// the program, so the start goes on; a number means it ends with that code. The two streams are
// kept apart so that a test can tell which of them was written to.
struct TRun {
  std::optional<int> exitCode;
  std::string out, err;
};

// Puts the program name in front, so the cases list only the words after it: {"-h"} becomes argc
// 2, and an empty list argc 1. Unlike the argv of a real main, the array has no null pointer after
// its last word, so the callee must stop at argc.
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
    // Without its newline, since the check cuts the output just before the first one.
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
    // An empty optional is unequal to 0, so a run that would have started the program fails here
    // too.
    EXPECT_EQ(r.exitCode, 0) << c.args[0];
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.firstLine) << c.args[0];
    EXPECT_EQ(r.err, "") << c.args[0];
  }
  // The rest of each text is checked for one phrase only, which leaves its other wording free to
  // change.
  EXPECT_NE(RunCommandLine({"--version"}).out.find("License GPL-3.0-or-later"), std::string::npos);
  EXPECT_NE(RunCommandLine({"--help"}).out.find("man selvane"), std::string::npos);
}

TEST(CommandLine, QtOptionsStartTheProgram) {
  const std::vector<std::vector<const char*>> cases = {
      {},
      {"-platform", "offscreen"},
      {"--platform", "offscreen", "-style", "Fusion", "-reverse"},
      {"-style=Fusion", "--stylesheet=look.qss", "-qwindowgeometry", "800x540+0+0"},
      {"-display", ":17", "-name", "bench", "-widgetcount", "-qmljsdebugger=port:1234,block"},
      // Qt's three options that read '=' take the next word as well.
      {"-stylesheet", "look.qss", "--qmljsdebugger", "port:1234", "-style="},
      {"-platformpluginpath", "/p", "-platformtheme", "gtk3", "-plugin", "evdevtouch", "-geometry", "9x9"},
      {"-qwindowicon", "a.png", "-icon", "a.png", "-qwindowtitle", "T", "-title", "T", "-session", "s1"},
      {"-visual", "33", "-nograb", "-dograb", "-testability"},
      // A value that looks like an option is still the value.
      {"-qwindowtitle", "--help"},
  };
  for (const auto& args : cases) {
    const TRun r = RunCommandLine(args);
    // The empty case has no args[0] to name it, hence the test before it is read. On failure r.err
    // shows which word was refused.
    EXPECT_EQ(r.exitCode, std::nullopt) << (args.empty() ? "" : args[0]) << ": " << r.err;
    // The joined text is empty only if both streams are, so one check covers them.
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
      // Qt reads '=' only after -style, -stylesheet and -qmljsdebugger; it would
      // pass these on unread and start on the default platform.
      {{"-platform=offscreen"},
       "selvane: Qt reads the value as the next word, not after '=', in '-platform=offscreen'; 'selvane "
       "--help' lists the options\n"},
      {{"--display=:0"},
       "selvane: Qt reads the value as the next word, not after '=', in '--display=:0'; 'selvane --help' "
       "lists the options\n"},
      {{"-qwindowtitle=T"},
       "selvane: Qt reads the value as the next word, not after '=', in '-qwindowtitle=T'; 'selvane --help' "
       "lists the options\n"},
      // Qt 6 has no -sync.
      {{"-sync"}, "selvane: unknown option '-sync'; 'selvane --help' lists the options\n"},
      {{"-stylesheet"}, "selvane: missing value for option '-stylesheet'; 'selvane --help' lists the options\n"},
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
    // Compared whole, newline included, so a second line or a missing line end fails as well.
    EXPECT_EQ(r.err, c.line);
    EXPECT_EQ(r.out, "") << c.args[0];
  }
}

// A stream that takes nothing, as standard output on a full disk.
struct TFullBuf : std::streambuf {
  // No put area is ever set, so a single character comes straight here, and eof reports it as not
  // written.
  int overflow(int) override { return traits_type::eof(); }
  // Longer text comes this way; a count below the one asked for puts the stream into a failed
  // state at the write itself, before any flush.
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(CommandLine, TextThatCannotBeWrittenEndsWithOneLineAndCodeOne) {
  for (const char* option : {"--help", "--version"}) {
    TFullBuf full;
    std::ostream out(&full);
    std::ostringstream err;
    // Called directly because RunCommandLine always supplies string streams, which take
    // everything.
    const char* argv[] = {"selvane", option};
    EXPECT_EQ(HandleCommandLine(2, argv, out, err), kWriteErrorExitCode) << option;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test; a
    // reason may follow the prefix.
    EXPECT_EQ(err.str().rfind("selvane: write error", 0), 0u) << err.str();
    // The first newline must be the last character: "selvane: write error\n" has 21 characters and
    // its newline at index 20. An empty text would give npos on both sides, so it is the prefix
    // check that rules it out.
    EXPECT_EQ(err.str().find('\n'), err.str().size() - 1) << err.str();
  }
}

}  // namespace
}  // namespace selvane
