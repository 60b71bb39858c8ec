// SPDX-License-Identifier: GPL-3.0-or-later
// A frame's recorded drawing calls painted as vector shapes, for the SVG and
// PDF pictures: fills and lines as rectangles one logical pixel wide, texts
// as text, traces as polylines through the pixel centres (cut to their plot
// first, so no far-off vertex reaches the file), glyphs as polygons. The XOR
// and OR pens have no vector equivalent: such a line is painted in the
// colours it gives over the fills and lines drawn before it, piece by piece,
// as the screen shows it (over a trace or a text it takes the colour below
// those). Units are logical pixels. Window thread.
#pragma once

#include <QFont>
#include <QPainter>
#include <vector>

#include "qtgui/draw_list.h"

namespace selvane {

// Paints `lists` in order with `font` for the texts.
void PaintDrawing(QPainter& p, const std::vector<const TDrawList*>& lists, const QFont& font);

}  // namespace selvane
