// SPDX-License-Identifier: GPL-3.0-or-later
// "&Save screen": the graph, as last drawn, to a PNG or BMP picture of its
// logical pixels or to an SVG or PDF drawing of the same calls, in a file
// chosen in the save dialog. A typed extension that names one of the offered
// formats decides the format; any other name gets the chosen filter's format
// and its extension appended. Window thread only.
#pragma once

#include <QImage>
#include <QPainter>
#include <QSize>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qtgui/fra_render.h"
#include "window_ports/dialogs.h"

namespace selvane {

// Paints the picture in logical pixels: (0, 0) to its size.
using TVectorDrawing = std::function<void(QPainter&)>;

// PNG bytes of the picture: opaque truecolour, 8 bits a channel; nothing when
// the encoder fails (a null image, for one).
std::optional<std::vector<uint8_t>> EncodePng(const QImage& image);
// An SVG document of `size` logical pixels (one SVG unit each, at 96 dpi).
std::optional<std::vector<uint8_t>> EncodeSvg(QSize size, const TVectorDrawing& draw);
// A PDF document of one page of the picture's aspect, a logical pixel a
// point (1/72 inch), no margins.
std::optional<std::vector<uint8_t>> EncodePdf(QSize size, const TVectorDrawing& draw);

// The format (the filter's number, 1 PNG .. 4 PDF) that `path` is written in:
// its extension's, in any case, when that names one; else the filter's, with
// its extension appended to `path`. 0 for no such filter.
int PictureFormatFor(std::string& path, int filterIndex);

// Shows the save dialog and writes the file: `bitmap` for PNG and BMP,
// `vector` (at the bitmap's size) for SVG and PDF. A failure is shown in an
// "Error" box with the file name and the reason, and leaves any file that
// was there as it was.
void SaveScrClick(IDialogs& dialogs, const QImage& bitmap, const TVectorDrawing& vector);
// The same for the graph's picture and its last render's calls.
void SaveScrClick(IDialogs& dialogs, TFRABitmap& picture);

}  // namespace selvane
