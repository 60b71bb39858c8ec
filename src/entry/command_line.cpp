// SPDX-License-Identifier: GPL-3.0-or-later
#include "entry/command_line.h"

#include <cerrno>
#include <cstring>
#include <string_view>

namespace selvane {
namespace {

// The command-line options Qt 6.4 reads (QCoreApplication, QGuiApplication,
// QApplication and the xcb platform plugin), without their leading dash: the
// value is the next word; only the three of kQtOptionsWithEquals also take it
// after '='. Qt passes any other word on untouched, so "-platform=offscreen"
// would reach no one and the start would abort without a display.
constexpr std::string_view kQtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry", "geometry", "qwindowicon",
    "icon",     "qwindowtitle",       "title",         "session", "display",         "name",     "visual",
    "style",    "stylesheet",         "qmljsdebugger"};
constexpr std::string_view kQtOptionsWithEquals[] = {"style", "stylesheet", "qmljsdebugger"};
constexpr std::string_view kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "testability"};

constexpr std::string_view kUsage =
    "Usage: selvane [QT OPTION]...\n"
    "  or:  selvane --help | --version\n"
    "Frequency response analyzer: sweeps the Selgen generator, reads the Selmet\n"
    "level meter and draws the response; without them it sweeps a simulated\n"
    "resonance.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and the license and exit\n"
    "\n"
    "Qt's own options are accepted, their value as the next word, among them\n"
    "-platform NAME (offscreen runs without a display), -style NAME, -stylesheet\n"
    "FILE, -display HOST:SCREEN and -reverse; -style, -stylesheet and\n"
    "-qmljsdebugger also take it after '='. Settings are read from Selvane.cfg;\n"
    "`man selvane` tells more.\n";

constexpr std::string_view kVersion =
    "selvane " SELVANE_VERSION
    "\n"
    "Copyright (C) 2026 The Selvane developers\n"
    "License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

bool IsOneOf(std::string_view word, const auto& list) {
  for (std::string_view w : list)
    if (w == word) return true;
  return false;
}

int BadUsage(std::ostream& err, std::string_view what, std::string_view arg) {
  err << "selvane: " << what << " '" << arg << "'; 'selvane --help' lists the options\n";
  return kBadUsageExitCode;
}

// As GNU programs do: text that did not reach its reader (a full disk, a
// closed pipe) is an error, not a success.
int Print(std::ostream& out, std::ostream& err, std::string_view text) {
  errno = 0;
  out << text << std::flush;
  if (out) return 0;
  err << "selvane: write error";
  if (errno != 0) err << ": " << std::strerror(errno);
  err << "\n";
  return kWriteErrorExitCode;
}

}  // namespace

std::optional<int> HandleCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") return Print(out, err, kUsage);
    if (arg == "--version") return Print(out, err, kVersion);
    if (arg.size() < 2 || arg[0] != '-') return BadUsage(err, "unexpected argument", arg);
    // Qt reads its options with one dash or two.
    std::string_view word = arg.substr(arg.starts_with("--") ? 2 : 1);
    const size_t eq = word.find('=');
    if (eq != std::string_view::npos) {
      const std::string_view name = word.substr(0, eq);
      if (IsOneOf(name, kQtOptionsWithEquals)) continue;
      return BadUsage(err,
                      IsOneOf(name, kQtOptionsWithValue) ? "Qt reads the value as the next word, not after '=', in"
                                                         : "unknown option",
                      arg);
    }
    if (IsOneOf(word, kQtOptionsWithValue)) {
      if (++i >= argc) return BadUsage(err, "missing value for option", arg);
    } else if (!IsOneOf(word, kQtFlags)) {
      return BadUsage(err, "unknown option", arg);
    }
  }
  return std::nullopt;
}

}  // namespace selvane
