// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtgui/about_box.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QTextLayout>
#include <QTextOption>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "form/main_form.h"

namespace selvane {
namespace {

std::vector<QLabel*> TextLabels(const TAboutBox& box) {
  std::vector<QLabel*> labels;
  for (QLabel* l : box.findChildren<QLabel*>())
    if (!l->text().isEmpty()) labels.push_back(l);
  return labels;
}

// The lines a word-wrapped label breaks its text into at `width`.
std::vector<QString> WrappedLines(const QLabel& label, int width) {
  QTextLayout layout(label.text(), label.font());
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  std::vector<QString> lines;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    lines.push_back(label.text().mid(line.textStart(), line.textLength()));
  }
  layout.endLayout();
  return lines;
}

// Checked with the maker line as the box starts and with the hidden credit
// that the form may put there.
TEST(AboutBox, EveryTextFitsItsLabel) {
  for (const std::string& maker : {std::string(), TMainForm::HiddenCredit()}) {
    TAboutBox box;
    if (!maker.empty()) box.SetMakerText(maker);
    const std::vector<QLabel*> labels = TextLabels(box);
    ASSERT_EQ(labels.size(), 6u);
    for (QLabel* l : labels) {
      const std::string name = l->text().toStdString();
      // Metrics of a fallback font would prove nothing.
      EXPECT_EQ(QFontInfo(l->font()).family(), l->font().family()) << name;
      const QRect room = l->contentsRect();
      const QFontMetrics m(l->font());
      if (!l->wordWrap()) {
        EXPECT_LE(m.horizontalAdvance(l->text()), room.width()) << name;
        EXPECT_LE(m.height(), room.height()) << name;
      } else {
        const std::vector<QString> lines = WrappedLines(*l, room.width());
        for (size_t i = 0; i < lines.size(); ++i) {
          EXPECT_LE(m.horizontalAdvance(lines[i].trimmed()), room.width()) << name;
          if (i + 1 < lines.size()) {
            EXPECT_TRUE(lines[i].endsWith(' '))
                << name << ": breaks inside a word after \"" << lines[i].toStdString() << "\"";
          }
        }
        EXPECT_LE(l->heightForWidth(room.width()), room.height()) << name;
      }
      // Nothing is cut at the panel's edge or hidden under another label.
      const QWidget* panel = l->parentWidget();
      EXPECT_TRUE(panel->contentsRect().contains(l->geometry())) << name;
      for (QLabel* other : labels) {
        if (other != l) {
          EXPECT_FALSE(l->geometry().intersects(other->geometry())) << name;
        }
      }
    }
  }
}

// The license is named in the box whatever the maker line then says.
TEST(AboutBox, NamesTheLicense) {
  for (const std::string& maker : {std::string(), TMainForm::HiddenCredit()}) {
    TAboutBox box;
    if (!maker.empty()) box.SetMakerText(maker);
    int named = 0;
    for (QLabel* l : TextLabels(box)) named += l->text().contains("GPL-3.0-or-later") && l->isVisibleTo(&box);
    EXPECT_EQ(named, 1) << maker;
  }
}

// The version shown is the build's, as --version prints it.
TEST(AboutBox, ShowsTheBuildsVersion) {
  TAboutBox box;
  int shown = 0;
  for (QLabel* l : TextLabels(box)) shown += l->text() == QStringLiteral("Version " SELVANE_VERSION);
  EXPECT_EQ(shown, 1);
}

}  // namespace
}  // namespace selvane
