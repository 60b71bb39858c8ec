// SPDX-License-Identifier: GPL-3.0-or-later
// The analyzer's main window: a Qt view bound to the main form's model. Clicks
// go to the model's handlers; after each handler and at each refresh the
// widgets take the model's state. Owns the engine's timer (unless one is
// handed in, as tests do) and runs the engine's posts. Window thread only.
#pragma once

#include <QMainWindow>
#include <memory>
#include <vector>

#include "form/main_form.h"
#include "qtgui/qt_dialogs.h"
#include "qtgui/qt_window_post.h"
#include "engine/periodic_timer.h"
#include "qtgui/fra_render.h"
#include "qtgui/graph_view.h"

class QAction;
class QFrame;
class QLabel;
class QPushButton;
class QSlider;

namespace selvane {

inline constexpr const char* kMainCaption = "Frequency Response Analyzer";

class TAboutBox;
class TFloatMinimizer;

class TMainWindow : public QMainWindow {
  Q_OBJECT
 public:
  // `timer` drives the engine; null: the window's own 50 ms timer thread.
  explicit TMainWindow(IDialogs& dialogs, ITimer* timer = nullptr, QWidget* parent = nullptr);
  ~TMainWindow() override;

  TMainForm& Form() { return *form_; }
  TGraphView* Graph() { return graph_; }
  TFRABitmap& Bitmap() { return *bitmap_; }
  QPushButton* Widget(TSpeedButton& b) const;
  QSlider* Widget(TGaugeBar& s) const;
  QAction* Action(TMenuItem& m) const;
  QLabel* Readout() const { return readout_; }
  QLabel* StatusText() const { return status_; }
  QPushButton* ExitButton() const { return exit_; }
  TFloatMinimizer& Minimizer() { return *minimizer_; }
  void SetAboutBox(TAboutBox* box) { about_ = box; }

  // The widgets take the model's captions, states and colours.
  void SyncFromModel();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void BuildBottomPanel();
  void BuildRightPanel();
  void BuildMenus();
  void BuildLevelMenu();
  QPushButton* AddButton(QWidget* parent, TSpeedButton& model, bool bold = false, const QString& symbol = {});
  QLabel* AddLabel(QWidget* parent, TControl& model, bool centred);
  QSlider* AddSlider(QWidget* parent, TGaugeBar& model);
  void LayOut();
  void Refresh();
  // The status line fitted to its label's width: parts left out, then elided.
  void FitStatusLine();

  // Each binding remembers what it last applied, so a refresh touches only
  // the widgets whose model state changed.
  struct TButtonBinding {
    TSpeedButton* model;
    QPushButton* widget;
    bool symbol;
    TColor color = 0xFFFFFFFF;
    std::string caption;
    int enabled = -1, down = -1;
  };
  struct TLabelBinding {
    TControl* model;
    QLabel* widget;
    std::string caption;
  };
  struct TSliderBinding {
    TGaugeBar* model;
    QSlider* widget;
  };
  struct TMenuBinding {
    TMenuItem* model;
    QAction* action;
    int enabled = -1, checked = -1;
  };

  IDialogs& dialogs_;
  std::unique_ptr<TPeriodicTimer> ownTimer_;
  TQtWindowPost post_;
  std::unique_ptr<TMainForm> form_;
  std::unique_ptr<TFRABitmap> bitmap_;
  TGraphView* graph_ = nullptr;
  QFrame* bottom_ = nullptr;
  QFrame* right_ = nullptr;
  QLabel* readout_ = nullptr;
  QLabel* status_ = nullptr;  // the status line, under the bottom panel
  std::string statusFull_;
  int statusRoom_ = -1;
  TColor readoutColor_ = 0xFFFFFFFF;
  std::string readoutText_ = "\x01";
  QPushButton* exit_ = nullptr;
  TFloatMinimizer* minimizer_ = nullptr;
  TAboutBox* about_ = nullptr;
  std::vector<TButtonBinding> buttons_;
  std::vector<TLabelBinding> labels_;
  std::vector<TSliderBinding> sliders_;
  std::vector<TMenuBinding> menus_;
  bool closed_ = false;
};

}  // namespace selvane
