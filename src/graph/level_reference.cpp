// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/level_reference.h"

namespace selvane {

const char* LevelReferenceText(TLevelReference ref) {
  return ref == TLevelReference::ReOutput ? "dB re output" : "dB re 1 V";
}

std::string TraceCsvHeaderFor(TLevelReference ref) {
  if (ref == TLevelReference::ReOneVolt) return kTraceCsvHeader;
  return "Frequency (Hz),Live (dB re output),Overlay (dB re output)";
}

void ApplyLevelReference(std::vector<TTraceRow>& rows, TLevelReference ref, double outputDbv) {
  if (ref != TLevelReference::ReOutput) return;
  for (TTraceRow& r : rows) {
    if (r.live) *r.live -= outputDbv;
    if (r.overlay) *r.overlay -= outputDbv;
  }
}

}  // namespace selvane
