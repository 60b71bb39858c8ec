// SPDX-License-Identifier: GPL-3.0-or-later
// The command line, read before Qt, the guards or the settings: --help and
// --version print and end the process without needing a display; Qt's own
// options pass through untouched for QApplication; anything else ends the
// process with one line on `err`. Main thread, before anything else runs.
#pragma once

#include <optional>
#include <ostream>

namespace selvane {

inline constexpr int kBadUsageExitCode = 2;
inline constexpr int kWriteErrorExitCode = 1;

// The exit code when the command line ends the process here (0 after
// --help or --version, kWriteErrorExitCode when their text could not be
// written, kBadUsageExitCode on a bad argument); nullopt when the
// program should start. The first of help, version or an error decides.
// `argv` is left as it is.
std::optional<int> HandleCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace selvane
