// SPDX-License-Identifier: GPL-3.0-or-later
// "&Save screen": the graph's picture, as last drawn, to a PNG or BMP file
// chosen in the save dialog. The format follows the chosen filter, not the
// typed extension. Window thread only.
#pragma once

#include <QImage>
#include <optional>
#include <string>
#include <vector>

#include "window_ports/dialogs.h"

namespace selvane {

// PNG bytes of the picture: opaque truecolour, 8 bits a channel; nothing when
// the encoder fails (a null image, for one).
std::optional<std::vector<uint8_t>> EncodePng(const QImage& image);

// Shows the save dialog and writes the file; a failure is shown in an
// "Error" box with the file name and the reason, and leaves any file that
// was there as it was.
void SaveScrClick(IDialogs& dialogs, const QImage& bitmap);

}  // namespace selvane
