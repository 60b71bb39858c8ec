// SPDX-License-Identifier: GPL-3.0-or-later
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
  labelFont.setPixelSize(11);  // the product name takes 150 of its 155 pixels
  auto add = [&](int x, int y, int w, int h, const QString& text, bool wrap) {
    auto* l = new QLabel(text, panel);
    l->setGeometry(x, y, w, h);
    l->setFont(labelFont);
    l->setWordWrap(wrap);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
  };
  add(72, 18, 155, 16, kMainCaption, false);  // to the panel's inner edge
  add(72, 38, 155, 16, "Version " SELVANE_VERSION, false);
  // Beside the icon, where a user looks for it; the hidden credit never covers it.
  add(72, 58, 155, 16, kAboutLicenseText, false);
  // Below the icon and across the panel: the hidden credit that may replace
  // the maker line takes two lines there.
  maker_ = add(12, 76, 205, 26, "By the Selvane developers", true);
  // A non-breaking hyphen keeps "32-bit" on one line.
  add(12, 104, 205, 26, QString::fromUtf8("Graphics drawn with Qt 6 into a plain 32\u2011bit image"), true);
  add(12, 132, 205, 14, "USB HID access through hidapi", false);
  auto* ok = new QPushButton("OK", this);
  ok->setGeometry(85, 172, 75, 25);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutBox::SetMakerText(const std::string& text) { maker_->setText(QString::fromStdString(text)); }

}  // namespace selvane
