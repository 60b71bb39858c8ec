#include "entry/command_line.h"

#include <string_view>

namespace selvane {
namespace {

// Qt's documented command-line options (QGuiApplication, QApplication and
// the xcb platform plugin), without their leading dash.
constexpr std::string_view kQtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry",
    "qwindowicon", "icon", "qwindowtitle", "title", "session", "display", "name", "visual",
    "style", "stylesheet", "qmljsdebugger"};
constexpr std::string_view kQtFlags[] = {"reverse", "widgetcount", "sync", "nograb", "dograb", "testability"};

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
    "Qt's own options are accepted, among them -platform NAME (offscreen runs\n"
    "without a display), -style NAME, -stylesheet FILE, -display HOST:SCREEN and\n"
    "-reverse. Settings are read from Selvane.cfg; `man selvane` tells more.\n";

constexpr std::string_view kVersion =
    "selvane " SELVANE_VERSION "\n"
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

}  // namespace

std::optional<int> HandleCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      out << kUsage;
      return 0;
    }
    if (arg == "--version") {
      out << kVersion;
      return 0;
    }
    if (arg.size() < 2 || arg[0] != '-') return BadUsage(err, "unexpected argument", arg);
    // Qt reads its options with one dash or two, the value as the next word
    // or after '='.
    std::string_view word = arg.substr(arg.starts_with("--") ? 2 : 1);
    const size_t eq = word.find('=');
    const bool inlineValue = eq != std::string_view::npos;
    if (inlineValue) word = word.substr(0, eq);
    if (IsOneOf(word, kQtOptionsWithValue)) {
      if (!inlineValue && ++i >= argc) return BadUsage(err, "missing value for option", arg);
    } else if (!IsOneOf(word, kQtFlags) || inlineValue) {
      return BadUsage(err, "unknown option", arg);
    }
  }
  return std::nullopt;
}

}  // namespace selvane
