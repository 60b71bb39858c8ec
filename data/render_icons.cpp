// SPDX-License-Identifier: GPL-3.0-or-later
// Build tool: writes the program's icon for the desktop, drawn by the same
// code as the window icon.
//   render_icons --png <folder>   writes <folder>/<N>x<N>/apps/<app id>.png
//   render_icons --svg <file>     writes the scalable form
// Runs without a display: only QImage painting is used.
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>

#include "qtgui/app_icon.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s --png <folder> | --svg <file>\n", argv[0]);
    return 2;
  }
  const QString mode = QString::fromLocal8Bit(argv[1]), target = QString::fromLocal8Bit(argv[2]);
  if (mode == "--svg") {
    QFile f(target);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(selvane::AppIconSvg().toUtf8()) < 0 || !f.flush()) {
      std::fprintf(stderr, "cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  if (mode != "--png") {
    std::fprintf(stderr, "unknown mode %s\n", argv[1]);
    return 2;
  }
  for (int size : selvane::kAppIconSizes) {
    const QString dir = QString("%1/%2x%2/apps").arg(target).arg(size);
    const QString file = dir + "/" + selvane::kAppId + ".png";
    if (!QDir().mkpath(dir) || !selvane::AppIconImage(size).save(file, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}
