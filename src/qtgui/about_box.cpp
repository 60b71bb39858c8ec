#include "qtgui/about_box.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "qtgui/app_icon.h"
#include "qtgui/main_window.h"

namespace selvane {

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent, Qt::Tool) {
  setWindowTitle(kAboutCaption);
  setFixedSize(245, 208);
  QFont font("Liberation Sans");
  font.setPixelSize(11);
  setFont(font);
  auto* panel = new QFrame(this);
  panel->setGeometry(8, 8, 229, 153);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  auto* icon = new QLabel(panel);
  icon->setGeometry(12, 20, 49, 49);
  icon->setPixmap(AppIconPixmap(49));
  QFont labelFont("Liberation Sans");
  labelFont.setPixelSize(11);  // the long product name fits its 153 pixels
  auto add = [&](int x, int y, int w, int h, const char* text, bool wrap) {
    auto* l = new QLabel(text, panel);
    l->setGeometry(x, y, w, h);
    l->setFont(labelFont);
    l->setWordWrap(wrap);
    return l;
  };
  add(72, 18, 153, 16, kMainCaption, false);
  add(72, 38, 153, 16, "Version 1.0", false);
  maker_ = add(72, 58, 153, 16, "By the Selvane developers", false);
  add(12, 80, 205, 30, "Graphics drawn with Qt 6 into a plain 32-bit image", true);
  add(12, 112, 205, 30, "USB HID access through hidapi", true);
  auto* ok = new QPushButton("OK", this);
  ok->setGeometry(85, 172, 75, 25);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutBox::SetMakerText(const std::string& text) { maker_->setText(QString::fromStdString(text)); }

}  // namespace selvane
