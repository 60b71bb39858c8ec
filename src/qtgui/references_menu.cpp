// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtgui/references_menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "form/main_form.h"

namespace selvane {

namespace {

// A name as a menu shows it: "&" is no access key there.
QString MenuText(const std::string& s) {
  // Doubling keeps the character visible: "R&D" becomes "R&&D", which the menu shows as "R&D".
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).replace('&', "&&");
}

}  // namespace

QMenu* AddReferencesMenu(QMenuBar* bar, QAction* before, TMainForm& form, std::function<void()> changed) {
  auto* menu = new QMenu(kReferencesMenuCaption, bar);
  bar->insertMenu(before, menu);
  // The handler keeps `form` by reference, so the form must outlive the menu.
  QObject::connect(menu, &QMenu::aboutToShow, menu,
                   [menu, &form, changed] { FillReferencesMenu(menu, form, changed); });
  FillReferencesMenu(menu, form, changed);
  return menu;
}

void FillReferencesMenu(QMenu* menu, TMainForm& form, const std::function<void()>& changed) {
  menu->clear();
  const TReferenceTraces& refs = form.FRAScreen->References;
  // Adds an action that runs `act` first and `changed` after it, so the callback sees the form
  // already updated. An empty `changed` is allowed.
  auto item = [&](QMenu* to, const QString& text, std::function<void()> act) {
    QAction* a = to->addAction(text);
    QObject::connect(a, &QAction::triggered, menu, [act = std::move(act), changed] {
      act();
      if (changed) changed();
    });
    return a;
  };
  // With no references the menu holds one disabled hint and none of the items below.
  if (refs.Size() == 0) {
    menu->addAction("&No reference traces: Overlay \"Set\" and \"Load overlay...\" add them")->setEnabled(false);
    return;
  }
  for (size_t i = 0; i < refs.Size(); ++i) {
    // Access keys 1 .. 8, in the order the legend lists them.
    QMenu* sub = menu->addMenu("&" + QString::number(i + 1) + " " + MenuText(refs[i].Name));
    // The actions hold the index, not the trace, so they fit only the list they were filled from;
    // refilling on each opening renews them.
    QAction* shown = item(sub, "&Shown", [&form, i] { form.ReferenceShownClick(i); });
    shown->setCheckable(true);
    shown->setChecked(refs[i].Visible);
    QAction* diff = item(sub, "&Difference: live minus this", [&form, i] { form.ReferenceDifferenceClick(i); });
    diff->setCheckable(true);
    // Compares an optional with an index: without a difference view it is false for every i,
    // otherwise true for one submenu.
    diff->setChecked(refs.Difference() == i);
    item(sub, "&Remove", [&form, i] { form.ReferenceRemoveClick(i); });
  }
  menu->addSeparator();
  // An empty index is what ends the difference view.
  QAction* off = item(menu, "Difference view &off", [&form] { form.ReferenceDifferenceClick(std::nullopt); });
  off->setEnabled(refs.Difference().has_value());
  item(menu, "Remove &all", [&form] { form.RemoveAllReferencesClick(); });
}

}  // namespace selvane
