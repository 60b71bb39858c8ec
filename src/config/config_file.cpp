// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/config_file.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <unistd.h>

#include "config/level_reference_setting.h"
#include "window_ports/dialogs.h"
#include "graph/bounded_read.h"
#include "values/number_parse.h"
#include "values/scales.h"

namespace selvane {

namespace {

// Turns the settings text into the shared clock, the pair of output amplitudes held here and the
// level reference kept by its own module. Both readers first restore the defaults, then prepare
// the text and apply it, so a key that is absent or out of range leaves its default standing. The
// clock goes straight into an atomic, while GetConfig hands out the amplitudes as a copy.
TConfigRecord g_config{kDefaultIntercept, kDefaultMaxSine};

// Without the cast, bytes above 0x7F would be negative where char is signed and count as blanks.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view TrimControls(std::string_view s) {
  while (!s.empty() && IsBlankOrControl(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlankOrControl(s.back())) s.remove_suffix(1);
  return s;
}

// Lines joined again with CR LF after each, as a line list would save them.
std::string JoinLines(std::string_view raw) {
  std::string out;
  out.reserve(raw.size() + raw.size() / 8 + 2);
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '\r' || c == '\n') {
      // A CR LF pair is one line end; without this skip it would come out as two.
      if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
      out += "\r\n";
    } else {
      out.push_back(c);
    }
  }
  // A last line without an end gets one too: "a\nb" becomes "a\r\nb\r\n".
  if (!raw.empty() && raw.back() != '\r' && raw.back() != '\n') out += "\r\n";
  return out;
}

std::string Prepare(std::string_view raw) {
  // The trimmed view points into the temporary from JoinLines, which lives just long enough to be
  // copied here.
  std::string text(TrimControls(JoinLines(raw)));
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

void ApplySettings(const std::string& text, IDialogs& dialogs) {
  if (auto v = ParseKey(text, "clock=")) {
    // Truncated before the range check, so 75000000.9 passes as 75000000 and 19999999.9 is
    // refused.
    double t = std::trunc(*v);
    if (t >= 20000000.0 && t <= 75000000.0) {
      Clock.store(static_cast<int32_t>(t), std::memory_order_relaxed);
    } else {
      ShowError(dialogs, kBadClockText);
    }
  }
  if (auto v = ParseKey(text, "intercept=")) {
    if (*v >= 0.0 && *v <= 1.0) {
      g_config.Intercept = static_cast<float>(*v);
    } else {
      ShowError(dialogs, kBadInterceptText);
    }
  }
  if (auto v = ParseKey(text, "maxsine=")) {
    if (*v >= 0.0 && *v <= 5.0) {
      g_config.MaxSine = static_cast<float>(*v);
    } else {
      ShowError(dialogs, kBadMaxSineText);
    }
  }
  ApplyLevelReferenceSetting(text);
  // The output level law divides by MaxSine - Intercept.
  if (g_config.MaxSine == g_config.Intercept) {
    ShowError(dialogs, kEqualAmplitudesText);
    g_config = {kDefaultIntercept, kDefaultMaxSine};
  }
}

void SetDefaults() {
  Clock.store(kDefaultClock, std::memory_order_relaxed);
  g_config = {kDefaultIntercept, kDefaultMaxSine};
}

}  // namespace

std::optional<double> ParseKey(std::string_view text, std::string_view key) {
  size_t at = text.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  // The whole rest of the text is handed over, so the conversion itself has to stop where the
  // number ends.
  return ConvertNumberPrefix(TrimControls(text.substr(at + key.size())));
}

void ReadConfigText(std::string_view raw, IDialogs& dialogs) {
  SetDefaults();
  ResetLevelReferenceSetting("");  // a text of no file: nowhere to write back
  ApplySettings(Prepare(raw), dialogs);
}

std::string ConfigTooLargeText(const std::string& path) {
  return path +
         " is larger than 16 MB, more than any settings file holds, and is not read.\r\n"
         "The default settings are used.";
}

void ReadConfig(const std::string& path, IDialogs& dialogs) {
  SetDefaults();
  // Recorded before the file is looked at, so a missing file still leaves a path to save to.
  ResetLevelReferenceSetting(path);
  // Only a regular file: a FIFO would hold the start in its open, a link
  // to /dev/zero would never end.
  const TBoundedRead file = ReadBoundedFile(path, kMaxConfigBytes);
  if (file.status == TBoundedRead::TooLarge) ShowError(dialogs, ConfigTooLargeText(path));
  if (file.status != TBoundedRead::Read) return;
  ApplySettings(Prepare(file.text), dialogs);
}

TConfigRecord GetConfig() { return g_config; }

std::string ChooseConfigPath(const std::string& exeDir, const char* xdgConfigHome, const char* home) {
  const std::string besideExe = exeDir + "/" + kConfigFileName;
  // A copy run from its build or unpacked folder keeps its file beside it; an
  // installed one lives where users cannot write, hence the per-user place.
  struct stat st;
  // stat follows links, so a link to a regular file counts as the file itself.
  if (stat(besideExe.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return besideExe;
  std::string base;
  // An empty variable fails the test for a leading slash and is treated like an unset one.
  if (xdgConfigHome && xdgConfigHome[0] == '/') {
    base = xdgConfigHome;
  } else if (home && home[0] == '/') {
    base = std::string(home) + "/.config";
  } else {
    return besideExe;
  }
  return base + "/selvane/" + kConfigFileName;
}

std::string DefaultConfigPath() {
  char buf[4096];
  // readlink writes no terminating zero, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string exe = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  size_t slash = exe.rfind('/');
  // If the link cannot be read, the working directory stands in. An executable directly under the
  // root gives an empty folder, and the added slash still makes a valid path.
  std::string dir = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
  return ChooseConfigPath(dir, std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

}  // namespace selvane
