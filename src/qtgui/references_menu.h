// SPDX-License-Identifier: GPL-3.0-or-later
// The "&References" menu: one submenu per reference trace ("&Shown",
// "&Difference: live minus this", "&Remove"), then "Difference view &off"
// and "Remove &all". Filled again from the form each time it opens, so it
// always lists the references as they are. Window thread.
#pragma once

#include <functional>

class QMenu;
class QMenuBar;
class QAction;

namespace selvane {

class TMainForm;

inline constexpr const char* kReferencesMenuCaption = "&References";

// Adds the menu to `bar` before `before` (null: at the end); `changed` runs
// after each of its items acted.
QMenu* AddReferencesMenu(QMenuBar* bar, QAction* before, TMainForm& form, std::function<void()> changed);

// Fills `menu` from the form's references as they are now (what opening the
// menu does).
void FillReferencesMenu(QMenu* menu, TMainForm& form, const std::function<void()>& changed);

}  // namespace selvane
