// SPDX-License-Identifier: GPL-3.0-or-later
// The About box. Window thread only.
#pragma once

#include <QDialog>

class QLabel;

namespace selvane {

inline constexpr const char* kAboutCaption = "   About";
inline constexpr const char* kAboutLicenseText = "License: GPL-3.0-or-later";

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* parent = nullptr);
  // The maker line; the hidden credit may replace it at run time.
  void SetMakerText(const std::string& text);

 private:
  QLabel* maker_;
};

}  // namespace selvane
