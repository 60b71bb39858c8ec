// SPDX-License-Identifier: GPL-3.0-or-later
// Any session text: no crash, no sanitizer report; a refused text keeps
// nothing and names its line; an accepted one holds values in range and is
// written back as a text that reads as the same session.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "graph/session_file.h"

namespace {

bool InUnit(double x) { return x >= 0 && x <= 1; }

void CheckTrace(const selvane::TSessionTrace& t) {
  using namespace selvane;
  if (!InUnit(t.span.startPos) || !InUnit(t.span.stopPos) || !(t.span.startPos < t.span.stopPos)) std::abort();
  if (t.levels.size() < 2 || t.levels.size() > kMaxSessionPoints) std::abort();
  if (t.span.firstPoint + t.levels.size() > t.span.sweepPoints) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace selvane;
  const TSessionRead r = ParseSession(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!r.error.empty()) {
    if (!(r.session == TSession()) || r.error.rfind("Line ", 0) != 0) std::abort();
    return 0;
  }
  const TSession& s = r.session;
  if (!InUnit(s.startPos) || !InUnit(s.stopPos) || !(s.startPos < s.stopPos) || !InUnit(s.generatorPos)) std::abort();
  if (s.sweepSeconds < 1 || s.sweepSeconds > 100 || s.levelCode < 0 || s.levelCode > 255) std::abort();
  if (!(s.levelTop > s.levelBottom)) std::abort();
  for (double p : s.cursorPos)
    if (!InUnit(p)) std::abort();
  if (s.live) {
    CheckTrace(s.live->trace);
    if (s.live->trace.span.firstPoint != 0 || s.live->trace.span.sweepPoints != s.live->trace.levels.size())
      std::abort();
  }
  if (s.compensation && (!s.live || s.compensation->size() != s.live->trace.levels.size())) std::abort();
  if (s.compensationOn && !s.compensation) std::abort();
  if (s.overlay) CheckTrace(s.overlay->trace);
  if (s.references.size() > kMaxSessionReferences) std::abort();
  size_t subtracted = 0;
  for (const TSessionReference& ref : s.references) {
    CheckTrace(ref.trace);
    subtracted += ref.difference;
  }
  if (subtracted > 1) std::abort();
  // Written again, it reads back as itself, and writes the same text.
  const std::string text = SessionText(s);
  const TSessionRead again = ParseSession(text);
  if (!again.error.empty() || !(again.session == s) || SessionText(again.session) != text) std::abort();
  return 0;
}
