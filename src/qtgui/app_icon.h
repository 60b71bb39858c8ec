// The program's icon, drawn at run time: a resonance curve over a navy grid.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace selvane {

QPixmap AppIconPixmap(int size);
QIcon AppIcon();

}  // namespace selvane
