// SPDX-License-Identifier: GPL-3.0-or-later
// The three hardware settings read from "Selvane.cfg" (beside the executable,
// else in the user's configuration directory): the generator clock and the
// output amplitudes at level codes 0 and 255.
// Read once at start on the window thread, before any other thread exists.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace selvane {

class IDialogs;

inline constexpr const char* kConfigFileName = "Selvane.cfg";

inline constexpr int kDefaultClock = 50000000;
inline constexpr float kDefaultIntercept = 0.033f;
inline constexpr float kDefaultMaxSine = 2.55f;

inline constexpr const char* kBadClockText = "Incorrect clock frequency setting.";
inline constexpr const char* kBadInterceptText = "Incorrect intercept setting.";
inline constexpr const char* kBadMaxSineText = "Incorrect maximum sine amplitude setting.";
inline constexpr const char* kEqualAmplitudesText =
    "The maximum sine amplitude setting equals the intercept setting.\r\n"
    "The default values are used for both.";

// No settings file comes near this size; a larger one is refused unread.
inline constexpr size_t kMaxConfigBytes = 16 * 1024 * 1024;
// The box for a file over kMaxConfigBytes.
std::string ConfigTooLargeText(const std::string& path);

// Output amplitudes in volts peak: at level code 0 and at level code 255.
struct TConfigRecord {
  float Intercept;
  float MaxSine;
};

// The text after the first occurrence of key, as a number, if one is there.
// `text` is the prepared (trimmed, lower-cased) file text.
std::optional<double> ParseKey(std::string_view text, std::string_view key);

// Sets the defaults, then applies the settings found in the raw file text,
// showing a box for each value out of range; no file is named for the
// level reference to be written back to.
void ReadConfigText(std::string_view raw, IDialogs& dialogs);

// Sets the defaults and applies the file at `path` if it can be read; a
// missing or unreadable file, or anything but a regular file (links are
// followed), leaves the defaults silently. A file over kMaxConfigBytes is
// refused with a box, without being read whole.
void ReadConfig(const std::string& path, IDialogs& dialogs);

TConfigRecord GetConfig();

// Where "Selvane.cfg" is read from: in exeDir when a file of that name is
// there, else $XDG_CONFIG_HOME/selvane/ (absolute values only) or
// $HOME/.config/selvane/. Either variable may be null. Without a usable home
// the path in exeDir is returned, so the defaults apply silently.
std::string ChooseConfigPath(const std::string& exeDir, const char* xdgConfigHome, const char* home);

// ChooseConfigPath for the running executable and this process's environment.
std::string DefaultConfigPath();

}  // namespace selvane
