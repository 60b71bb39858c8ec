// SPDX-License-Identifier: GPL-3.0-or-later
// The level reference the window last showed, kept in "Selvane.cfg" as the
// key "levelreference=" with 1 for dB re output and 0 for dB re 1 V. The
// hardware keys are found by their names alone, so a version that knows
// only them reads a file with this key as before; a missing key, or one
// without 0 or 1 after it, gives dB re 1 V, without a box. Window thread.
#pragma once

#include <string>
#include <string_view>

#include "graph/level_reference.h"

namespace selvane {

inline constexpr const char* kLevelReferenceKey = "levelreference=";

// From the prepared (trimmed, lower-cased) settings text, as ReadConfig
// reads it; ReadConfig records the result and the file's path.
void ApplyLevelReferenceSetting(std::string_view preparedText);
void ResetLevelReferenceSetting(const std::string& path);

// The reference the settings file holds, and where ReadConfig read it from
// (empty before it ran).
TLevelReference LevelReferenceSetting();
const std::string& SettingsFilePath();

// The file's text with the key set to `ref`: its first occurrence's value
// (up to a blank or the line's end) replaced, or a line added at the end;
// every other byte stays.
std::string WithLevelReference(std::string_view text, TLevelReference ref);

// Writes the key into the file at `path` (created, with its folder, when
// missing) by an atomic replace; false with the reason in `why`.
bool SaveLevelReferenceSetting(const std::string& path, TLevelReference ref, std::string& why);

}  // namespace selvane
