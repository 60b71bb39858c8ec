// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/level_reference.h"

namespace selvane {

const char* LevelReferenceText(TLevelReference ref) {
  return ref == TLevelReference::ReOutput ? "dB re output" : "dB re 1 V";
}

std::optional<TLevelReference> ReferenceNamedIn(std::string_view field) {
  std::string lower(field);
  // Only ASCII letters are folded, so the result does not depend on the locale.
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // Tested first, so a field naming both references counts as "re output".
  if (lower.find("re output") != std::string::npos) return TLevelReference::ReOutput;
  if (lower.find("re 1 v") != std::string::npos) return TLevelReference::ReOneVolt;
  return std::nullopt;
}

std::string TraceCsvHeaderFor(TLevelReference ref) {
  if (ref == TLevelReference::ReOneVolt) return kTraceCsvHeader;
  return "Frequency (Hz),Live (dB re output),Overlay (dB re output)";
}

// One output level serves both columns.
void ApplyLevelReference(std::vector<TTraceRow>& rows, TLevelReference ref, double outputDbv) {
  ApplyLevelReference(rows, ref, outputDbv, outputDbv);
}

void ApplyLevelReference(std::vector<TTraceRow>& rows, TLevelReference ref, double outputDbv, double overlayDbv) {
  if (ref != TLevelReference::ReOutput) return;
  for (TTraceRow& r : rows) {
    // Levels in dB subtract: -20 dB re 1 V at an output of -10 dBV becomes -10 dB re output. Empty
    // cells stay empty.
    if (r.live) *r.live -= outputDbv;
    if (r.overlay) *r.overlay -= overlayDbv;
  }
}

}  // namespace selvane
