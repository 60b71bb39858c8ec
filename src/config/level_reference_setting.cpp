// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/level_reference_setting.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "config/config_file.h"
#include "graph/bounded_read.h"
#include "graph/picture_files.h"

namespace selvane {

namespace {

// Holds the level reference found in the settings and the path they came from, and writes a
// changed reference back to a file. Reading calls the reset first and the apply step second, since
// the reset would wipe an applied value. Saving edits the file's raw text instead of the prepared
// copy, and leaves the two values held here as they were.
TLevelReference g_reference = TLevelReference::ReOneVolt;
std::string g_path;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The first occurrence of the key in any case, as ReadConfig finds it.
size_t FindKey(std::string_view text) {
  // The key is already lower case, so only the text is folded; the offset found fits the text as
  // written.
  const std::string_view key = kLevelReferenceKey;
  // The sum on the left avoids the unsigned wrap that a subtraction would give for a text shorter
  // than the key.
  for (size_t i = 0; i + key.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < key.size() && Lower(text[i + k]) == key[k]) ++k;
    if (k == key.size()) return i;
  }
  return std::string_view::npos;
}

// Each folder of `dir` made where missing.
bool MakeFolders(const std::string& dir, std::string& why) {
  // Starting at 1 skips the leading slash: "/a/b" makes "/a", then "/a/b".
  for (size_t at = 1; at <= dir.size(); ++at) {
    if (at < dir.size() && dir[at] != '/') continue;
    const std::string part = dir.substr(0, at);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      why = std::strerror(errno);
      return false;
    }
  }
  return true;
}

}  // namespace

void ApplyLevelReferenceSetting(std::string_view preparedText) {
  const std::optional<double> v = ParseKey(preparedText, kLevelReferenceKey);
  // A missing key, or any number but 1, falls back to dB re 1 V.
  g_reference = v && *v == 1 ? TLevelReference::ReOutput : TLevelReference::ReOneVolt;
}

void ResetLevelReferenceSetting(const std::string& path) {
  g_reference = TLevelReference::ReOneVolt;
  g_path = path;
}

TLevelReference LevelReferenceSetting() { return g_reference; }
const std::string& SettingsFilePath() { return g_path; }

std::string WithLevelReference(std::string_view text, TLevelReference ref) {
  const char* value = ref == TLevelReference::ReOutput ? "1" : "0";
  const size_t at = FindKey(text);
  std::string out;
  if (at == std::string_view::npos) {
    out = text;
    // The file's own line ends for the line added.
    const char* eol = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    // Ends an unfinished last line first, or the key would run on from its value.
    if (!out.empty() && out.back() != '\n') out += eol;
    out += std::string(kLevelReferenceKey) + value + eol;
    return out;
  }
  const size_t from = at + std::strlen(kLevelReferenceKey);
  // Its value alone: up to a blank or the line's end.
  size_t end = text.find_first_of(" \t\r\n", from);
  // With nothing after the key, the range to replace is empty and the value is simply inserted.
  if (end == std::string_view::npos) end = text.size();
  out.append(text.substr(0, from));
  out += value;
  out.append(text.substr(end));
  return out;
}

bool SaveLevelReferenceSetting(const std::string& path, TLevelReference ref, std::string& why) {
  // Read afresh at each save, so edits made to the file since the start are kept.
  const TBoundedRead file = ReadBoundedFile(path, kMaxConfigBytes);
  std::string text;
  if (file.status == TBoundedRead::Read) {
    text = file.text;
  } else if (file.status == TBoundedRead::Failed && file.error == ENOENT) {
    // A missing file leaves the text empty, so the new file holds the key's line alone.
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash), why)) return false;
  } else {
    // Any other failure must stop here: going on with an empty text would replace the user's
    // settings.
    why = file.status == TBoundedRead::NotRegular ? "Not a regular file."
          : file.status == TBoundedRead::TooLarge ? "The file is larger than 16 MB."
                                                  : std::strerror(file.error);
    return false;
  }
  return WriteFileAtomically(path, WithLevelReference(text, ref), why);
}

}  // namespace selvane
