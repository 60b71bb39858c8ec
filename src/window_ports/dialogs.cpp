// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_ports/dialogs.h"

namespace selvane {

// Picks the caption with a switch that has no default; a value outside the four enumerators gets
// the empty string.
const char* MsgCaption(TMsgKind kind) {
  switch (kind) {
    case TMsgKind::Error: return "Error";
    case TMsgKind::Question: return "Question";
    case TMsgKind::Information: return "Information";
    case TMsgKind::Plain: return kApplicationTitle;
  }
  return "";
}

}  // namespace selvane
