// Build tool: writes the program's icon for the desktop, drawn by the same
// code as the window icon.
//   render_icons <folder> <name>   writes <folder>/<N>x<N>/apps/<name>.png
//   render_icons --svg <file>      writes the scalable form
// Runs without a display: only QImage painting is used.
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>

#include "qtgui/app_icon.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <folder> <name> | --svg <file>\n", argv[0]);
    return 2;
  }
  const QString first = QString::fromLocal8Bit(argv[1]), second = QString::fromLocal8Bit(argv[2]);
  if (first == "--svg") {
    QFile f(second);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(selvane::AppIconSvg().toUtf8()) < 0 || !f.flush()) {
      std::fprintf(stderr, "cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  for (int size : selvane::kAppIconSizes) {
    const QString dir = QString("%1/%2x%2/apps").arg(first).arg(size);
    const QString file = dir + "/" + second + ".png";
    if (!QDir().mkpath(dir) || !selvane::AppIconImage(size).save(file, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}
