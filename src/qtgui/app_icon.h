// SPDX-License-Identifier: GPL-3.0-or-later
// The program's icon, drawn at run time: a resonance curve over a navy grid.
// Window thread (or a program without a QGuiApplication for the image and
// SVG forms); sizes in pixels.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace selvane {

// The name of the desktop entry, the metainfo and the icon files (CMake's
// SELVANE_APP_ID; the package test fails when the two differ).
inline constexpr const char kAppId[] = "io.github.selvane.Selvane";

// The sizes the desktop gets as PNG files and the window icon holds.
inline constexpr int kAppIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// Needs no QGuiApplication, so the build can render the desktop's icon files.
QImage AppIconImage(int size);
QPixmap AppIconPixmap(int size);
QIcon AppIcon();

// The same drawing as scalable SVG text (256 x 256 user units).
QString AppIconSvg();

}  // namespace selvane
