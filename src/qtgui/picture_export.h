// "&Save screen": the graph's picture, as last drawn, to a PNG or BMP file
// chosen in the save dialog. The format follows the chosen filter, not the
// typed extension. Window thread only.
#pragma once

#include <QImage>
#include <string>
#include <vector>

#include "window_ports/dialogs.h"

namespace selvane {

// PNG bytes of an RGB32 picture: opaque truecolour, 8 bits a channel.
std::vector<uint8_t> EncodePng(const QImage& image);

// Shows the save dialog and writes the file; a failure is shown in an
// "Error" box with the file name and the system's reason.
void SaveScrClick(IDialogs& dialogs, const QImage& bitmap);

}  // namespace selvane
