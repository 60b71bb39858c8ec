// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtgui/float_minimizer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindowStateChangeEvent>

namespace selvane {

namespace {

// Set only once the constructor's checks have passed, so a failed construction does not block a
// later one.
TFloatMinimizer* g_instance = nullptr;
QWidget* g_mainForm = nullptr;

std::string NameOf(QObject* o) { return o ? o->objectName().toStdString() : std::string(); }

}  // namespace

// The form is not owned. While none is set, the constructor accepts any top-level window as owner.
void TFloatMinimizer::SetMainForm(QWidget* form) { g_mainForm = form; }

TFloatMinimizer::TFloatMinimizer(QObject* owner, bool copyTitle) : QObject(owner), copyTitle_(copyTitle) {
  if (g_instance && g_instance != this) throw EThereCanBeOnlyOne();
  auto* form = qobject_cast<QWidget*>(owner);
  if (!form || !form->isWindow()) throw EOwnerMustBeForm(NameOf(owner));
  if (g_mainForm && g_mainForm != form) throw EOwnerMustBeMainForm(NameOf(owner));
  g_instance = this;
  form_ = form;
  if (copyTitle_) form_->setWindowTitle(QCoreApplication::applicationName());
  form_->installEventFilter(this);
}

TFloatMinimizer::~TFloatMinimizer() {
  // Clearing the pointer lets another instance be created later in the same process.
  if (g_instance == this) g_instance = nullptr;
}

std::string TFloatMinimizer::Title() const { return form_->windowTitle().toStdString(); }

void TFloatMinimizer::SetTitle(const std::string& title) { form_->setWindowTitle(QString::fromStdString(title)); }

void TFloatMinimizer::DoMinimize() {
  // Calling an empty std::function throws, so an unset handler is skipped.
  if (OnMinimize) OnMinimize(*this);
}

void TFloatMinimizer::DoRestore() {
  if (OnRestore) OnRestore(*this);
}

bool TFloatMinimizer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == form_ && event->type() == QEvent::WindowStateChange) {
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    // Qt sends this event after the state has changed: the event holds the old state, the window
    // the new one. Comparing the minimized bit alone ignores a switch between normal and
    // maximized, while going from minimized to maximized counts as a restore.
    const bool was = change->oldState() & Qt::WindowMinimized;
    const bool is = form_->windowState() & Qt::WindowMinimized;
    if (is && !was) DoMinimize();
    if (was && !is) DoRestore();
  }
  // The base class returns false, so the window still handles the event itself.
  return QObject::eventFilter(watched, event);
}

}  // namespace selvane
