// SPDX-License-Identifier: GPL-3.0-or-later
// The main window minimizes itself on its own taskbar entry. On Linux there is
// no hidden application window to take that entry away from, so the
// component keeps the main window a plain top-level window and reports the
// minimize and the restore as events. One per process, owned by the main
// window. Window thread only.
#pragma once

#include <QObject>
#include <functional>
#include <stdexcept>
#include <string>

class QWidget;

namespace selvane {

struct EThereCanBeOnlyOne : std::runtime_error {
  EThereCanBeOnlyOne() : std::runtime_error("Only one TFloatMinimizer per app!") {}
};
struct EOwnerMustBeForm : std::runtime_error {
  explicit EOwnerMustBeForm(const std::string& name) : std::runtime_error(name + " is not a form") {}
};
struct EOwnerMustBeMainForm : std::runtime_error {
  explicit EOwnerMustBeMainForm(const std::string& name) : std::runtime_error(name + " is not the main form") {}
};

class TFloatMinimizer : public QObject {
  Q_OBJECT
 public:
  // Hooks `owner`, which must be a top-level window and the main window (or
  // come before any main window was named). Throws the exceptions above.
  explicit TFloatMinimizer(QObject* owner, bool copyTitle = true);
  ~TFloatMinimizer() override;

  // The application's main window, once it exists.
  static void SetMainForm(QWidget* form);

  bool CopyTitle() const { return copyTitle_; }
  bool RestoreStyle = false;
  std::string Title() const;
  void SetTitle(const std::string& title);
  std::function<void(TFloatMinimizer&)> OnMinimize;
  std::function<void(TFloatMinimizer&)> OnRestore;

 protected:
  virtual void DoMinimize();
  virtual void DoRestore();
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* form_ = nullptr;
  bool copyTitle_;
};

}  // namespace selvane
