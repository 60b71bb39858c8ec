// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtgui/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <functional>

#include "config/level_reference_setting.h"
#include "qtgui/about_box.h"
#include "qtgui/app_icon.h"
#include "qtgui/float_minimizer.h"
#include "qtgui/picture_export.h"
#include "qtgui/references_menu.h"

namespace selvane {

namespace {

constexpr int kBottomHeight = 57;
constexpr int kRightWidth = 80;
const char* const kSweepMenuCaption = "&Sweep";
const char* const kRunStopCaption = "&Run / stop";
const char* const kSingleSweepCaption = "&Single sweep";

QString Qs(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

QFont SerifFont(bool bold) {
  QFont f("Liberation Serif");
  f.setPixelSize(12);
  f.setBold(bold);
  return f;
}

void SetTextColor(QWidget* w, QPalette::ColorRole role, TColor c) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Active, role, QColor(ToRgb(c)));
  pal.setColor(QPalette::Inactive, role, QColor(ToRgb(c)));
  w->setPalette(pal);
}

// A symbol for the restart and pause buttons that the system's fonts can draw.
QString Symbol(const QFont& font, std::initializer_list<const char*> choices) {
  QFontMetrics m(font);
  for (const char* c : choices) {
    const QString s = QString::fromUtf8(c);
    bool all = true;
    for (QChar ch : s) all &= m.inFont(ch);
    if (all) return s;
  }
  return QString::fromUtf8(*(choices.end() - 1));
}

}  // namespace

TMainWindow::TMainWindow(IDialogs& dialogs, ITimer* timer, QWidget* parent)
    : QMainWindow(parent),
      dialogs_(dialogs),
      ownTimer_(timer ? nullptr : std::make_unique<TPeriodicTimer>()),
      post_(this, [this] { form_->RefreshScreen(); }) {
  setObjectName("MainForm");
  setWindowTitle(kMainCaption);
  setWindowIcon(AppIcon());
  minimizer_ = new TFloatMinimizer(this, false);
  TFloatMinimizer::SetMainForm(this);

  form_ = std::make_unique<TMainForm>(dialogs, post_, timer ? *timer : *ownTimer_);
  form_->OnCloseAgain = [this] { close(); };
  bitmap_ = std::make_unique<TFRABitmap>(*form_->FRAScreen);
  bitmap_->SetFont(GraphLabelFont());

  auto* body = new QWidget(this);
  setCentralWidget(body);
  bottom_ = new QFrame(body);
  bottom_->setFrameStyle(QFrame::Panel | QFrame::Raised);
  right_ = new QFrame(body);
  right_->setFrameStyle(QFrame::Panel | QFrame::Raised);
  graph_ = new TGraphView(*bitmap_, body);
  graph_->setGeometry(0, 0, kGraphWidth, kGraphHeight);
  BuildBottomPanel();
  BuildRightPanel();
  BuildMenus();
  // The status line: a window's own status bar, so the panels above keep
  // their designed heights.
  status_ = new QLabel(this);
  // Never wider than the window gives it: the line is fitted to its width.
  status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  status_->setMinimumWidth(1);
  status_->installEventFilter(this);
  statusBar()->addWidget(status_, 1);
  statusBar()->setSizeGripEnabled(false);

  TMainForm& f = *form_;
  graph_->onPress = [this](bool left, int x, int y) {
    form_->GraphMouseDown(left, x, y);
    SyncFromModel();
  };
  graph_->onMove = [this](int x, int y) {
    form_->GraphMouseMove(x, y);
    switch (form_->PointerShape) {
      case TPointerShape::crSizeWE: return Qt::SizeHorCursor;
      case TPointerShape::crSizeNS: return Qt::SizeVerCursor;
      case TPointerShape::crHandPoint: return Qt::PointingHandCursor;
      default: return Qt::ArrowCursor;
    }
  };
  graph_->onRelease = [this] {
    form_->GraphMouseUp();
    SyncFromModel();
  };
  f.OnRender = [this] { Refresh(); };

  f.FormCreate(kGraphWidth, kGraphHeight);
  // The level reference the settings file kept from the last run.
  f.SettingsPath = SettingsFilePath();
  f.ShowLevelReference(LevelReferenceSetting());
  setMinimumSize(kMinWidth, kMinHeight);
  resize(f.Width, f.Height);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(f.Width / 2, f.Height / 2));
  SyncFromModel();
}

TMainWindow::~TMainWindow() {
  if (!closed_) form_->FormClose([] {});
  form_->FormDestroy();
  TFloatMinimizer::SetMainForm(nullptr);
}

QPushButton* TMainWindow::AddButton(QWidget* parent, TSpeedButton& m, bool bold, const QString& symbol) {
  auto* b = new QPushButton(symbol.isEmpty() ? Qs(m.Caption) : symbol, parent);
  b->setGeometry(m.Left, m.Top, m.Width, m.Height);
  b->setFont(SerifFont(bold));
  b->setFocusPolicy(Qt::NoFocus);  // speed buttons never take the focus
  b->setCheckable(m.GroupIndex != 0);
  connect(b, &QPushButton::clicked, this, [this, &m, b] {
    form_->Click(m);
    // Qt has toggled the widget already, also where the model's group rule
    // keeps the button as it was (the unit button that is down, a disabled
    // model): show the model's state again.
    if (b->isCheckable()) b->setChecked(m.IsDown());
    SyncFromModel();
  });
  buttons_.push_back({&m, b, !symbol.isEmpty(), 0xFFFFFFFF, {}, -1, -1});
  return b;
}

QLabel* TMainWindow::AddLabel(QWidget* parent, TControl& m, bool centred) {
  auto* l = new QLabel(Qs(m.Caption), parent);
  l->setGeometry(m.Left, m.Top, m.Width, m.Height);
  l->setFont(SerifFont(true));
  l->setAlignment(centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
  SetTextColor(l, QPalette::WindowText, m.FontColor);
  labels_.push_back({&m, l, m.Caption});
  return l;
}

QSlider* TMainWindow::AddSlider(QWidget* parent, TGaugeBar& m) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setGeometry(m.Left, m.Top, m.Width, m.Height);
  s->setRange(m.Min, m.Max);
  s->setValue(m.Position);
  // Tab or a click gives it the focus, so the arrow and page keys move it;
  // their steps take the slider's change path, as the wheel's do. Not the
  // wheel itself: scrolling over it must not take the focus from Exit.
  s->setFocusPolicy(Qt::StrongFocus);
  // The style's own focus mark is a faint line on the blue groove; a frame
  // in the highlight colour says plainly which slider the keys move.
  s->setStyleSheet(
      "QSlider { border: 2px solid transparent; } QSlider:focus { border: 2px solid palette(highlight); }");
  connect(s, &QSlider::valueChanged, this, [this, &m](int v) {
    m.SetPosition(v);  // no change, no handler
    SyncFromModel();
  });
  s->installEventFilter(this);
  sliders_.push_back({&m, s});
  return s;
}

void TMainWindow::BuildBottomPanel() {
  TMainForm& f = *form_;
  AddLabel(bottom_, f.SweepRangeLabel, true);
  AddButton(bottom_, f.FStartBtn);
  AddButton(bottom_, f.FStopBtn);
  AddButton(bottom_, f.RLockBtn);
  AddLabel(bottom_, f.SweepModeLabel, true);
  AddButton(bottom_, f.AutoSweepBtn);
  AddButton(bottom_, f.SingleSweepBtn);
  AddLabel(bottom_, f.SweepLabel, true);
  const QFont symbolFont("DejaVu Sans");
  AddButton(bottom_, f.SwRstBtn, false, Symbol(symbolFont, {"\u21BB", "\u27F2", "R"}));
  AddButton(bottom_, f.PauseBtn, false, Symbol(symbolFont, {"\u23F8", "\u275A\u275A", "||"}));
  AddLabel(bottom_, f.SwTimeLabel, false);
  AddSlider(bottom_, f.SwGaugeBar);
  AddLabel(bottom_, f.OutLevelLabel, false);
  AddSlider(bottom_, f.SineGaugeBar);
  AddButton(bottom_, f.RunBtn, true);
  exit_ = new QPushButton("Exit", bottom_);
  exit_->setGeometry(f.ExitBtn.Left, f.ExitBtn.Top, f.ExitBtn.Width, f.ExitBtn.Height);
  connect(exit_, &QPushButton::clicked, this, &QWidget::close);
}

void TMainWindow::BuildRightPanel() {
  TMainForm& f = *form_;
  AddLabel(right_, f.InputLabel, true);
  readout_ = new QLabel(right_);
  readout_->setGeometry(f.LGVPanel.Left, f.LGVPanel.Top, f.LGVPanel.Width, f.LGVPanel.Height);
  readout_->setAlignment(Qt::AlignCenter);
  readout_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  readout_->setAutoFillBackground(true);
  QFont rf("Liberation Sans");
  rf.setPixelSize(11);
  readout_->setFont(rf);
  QPalette pal = readout_->palette();
  pal.setColor(QPalette::Window, Qt::black);
  readout_->setPalette(pal);
  AddButton(right_, f.InVrmsBtn);
  AddButton(right_, f.IndBVBtn);
  AddButton(right_, f.ProbeBtn);
  AddLabel(right_, f.FreqCompLabel, true);
  AddButton(right_, f.CompSetBtn);
  AddButton(right_, f.CompOnBtn);
  AddLabel(right_, f.OverlayLabel, true);
  AddButton(right_, f.OvrSetBtn);
  AddButton(right_, f.OvrOnBtn);
  AddLabel(right_, f.CursorsLabel, true);
  AddButton(right_, f.LvlCurBtn);
  AddButton(right_, f.FreqCurBtn);
  AddButton(right_, f.ZoomAreaBtn);
  AddButton(right_, f.ZoomFitBtn);
  AddButton(right_, f.ZoomAllBtn);
  AddButton(right_, f.PeakBtn);
  AddButton(right_, f.FitCurveBtn);
}

void TMainWindow::BuildMenus() {
  TMainForm& f = *form_;
  auto bind = [this](QAction* a, TMenuItem& m) {
    menus_.push_back({&m, a});
    return a;
  };
  // A key of this window alone (a disabled item's key does nothing): while a
  // modal box or dialog is open the window is not active, so the keys are
  // the box's. A key held down acts once: Run must not flicker on and off.
  auto key = [this](QAction* a, const QKeySequence& k, std::function<void()> run) {
    a->setShortcut(k);
    a->setAutoRepeat(false);
    a->setShortcutContext(Qt::WindowShortcut);
    connect(a, &QAction::triggered, this, std::move(run));
  };
  QMenu* file = menuBar()->addMenu(Qs(f.File1.Caption));
  key(bind(file->addAction(Qs(f.SaveScr.Caption)), f.SaveScr), QKeySequence(Qt::CTRL | Qt::Key_S),
      [this] { SaveScrClick(dialogs_, *bitmap_); });
  key(bind(file->addAction(Qs(f.Exporttrace1.Caption)), f.Exporttrace1), QKeySequence(Qt::CTRL | Qt::Key_E), [this] {
    form_->Exporttrace1Click();
    SyncFromModel();
  });
  key(bind(file->addAction(Qs(f.Loadoverlay1.Caption)), f.Loadoverlay1), QKeySequence(Qt::CTRL | Qt::Key_O), [this] {
    form_->Loadoverlay1Click();
    SyncFromModel();
  });
  connect(bind(file->addAction(Qs(f.Loadlimitmask1.Caption)), f.Loadlimitmask1), &QAction::triggered, this, [this] {
    form_->Loadlimitmask1Click();
    SyncFromModel();
  });
  connect(bind(file->addAction(Qs(f.Clearlimitmask1.Caption)), f.Clearlimitmask1), &QAction::triggered, this, [this] {
    form_->Clearlimitmask1Click();
    SyncFromModel();
  });
  for (const auto& entry : {std::pair{&f.Savesession1, &TMainForm::Savesession1Click},
                            std::pair{&f.Opensession1, &TMainForm::Opensession1Click}}) {
    // A named copy: clang 14 cannot capture a structured binding.
    const auto run = entry.second;
    connect(bind(file->addAction(Qs(entry.first->Caption)), *entry.first), &QAction::triggered, this, [this, run] {
      ((*form_).*run)();
      SyncFromModel();
    });
  }
  connect(bind(file->addAction(Qs(f.Exit1.Caption)), f.Exit1), &QAction::triggered, this, &QWidget::close);
  // The run keys press the buttons as the user would, so every rule of
  // the buttons holds.
  QMenu* sweep = menuBar()->addMenu(kSweepMenuCaption);
  key(sweep->addAction(kRunStopCaption), QKeySequence(Qt::Key_Space), [this] { Widget(form_->RunBtn)->click(); });
  key(sweep->addAction(kSingleSweepCaption), QKeySequence(Qt::Key_F5), [this] {
    // Single down, then Run down; a run already on goes on, ending as a single sweep.
    if (!form_->SingleSweepBtn.IsDown()) Widget(form_->SingleSweepBtn)->click();
    if (!form_->RunBtn.IsDown()) Widget(form_->RunBtn)->click();
  });
  AddReferencesMenu(menuBar(), nullptr, f, [this] { Refresh(); });
  QMenu* utilities = menuBar()->addMenu(Qs(f.UtilitiesMenu.Caption));
  bind(utilities->menuAction(), f.UtilitiesMenu);
  connect(bind(utilities->addAction(Qs(f.Calibration1.Caption)), f.Calibration1), &QAction::triggered, this, [this] {
    form_->Calibration1Click();
    SyncFromModel();
  });
  connect(bind(utilities->addAction(Qs(f.Savecalibrationdata1.Caption)), f.Savecalibrationdata1), &QAction::triggered,
          this, [this] {
            form_->Savecalibrationdata1Click();
            SyncFromModel();
          });
  QAction* basicOff = bind(utilities->addAction(Qs(f.Compensationoff1.Caption)), f.Compensationoff1);
  basicOff->setCheckable(true);
  connect(basicOff, &QAction::triggered, this, [this] {
    form_->Compensationoff1Click();
    SyncFromModel();
  });
  BuildLevelMenu();
  connect(bind(menuBar()->addAction(Qs(f.About1.Caption)), f.About1), &QAction::triggered, this, [this] {
    if (!about_) return;
    about_->SetMakerText(form_->AboutMakerLabel.Caption);
    about_->exec();
  });
}

void TMainWindow::BuildLevelMenu() {
  TMainForm& f = *form_;
  QMenu* level = menuBar()->addMenu(Qs(f.Level1.Caption));
  auto* group = new QActionGroup(level);  // one of the two is checked
  for (auto [item, ref] : {std::pair{&f.LevelReOneVolt1, TLevelReference::ReOneVolt},
                           std::pair{&f.LevelReOutput1, TLevelReference::ReOutput}}) {
    QAction* a = level->addAction(Qs(item->Caption));
    a->setCheckable(true);
    a->setChecked(item->Checked);
    group->addAction(a);
    menus_.push_back({item, a});
    connect(a, &QAction::triggered, this, [this, ref = ref] {
      form_->LevelReference1Click(ref);
      SyncFromModel();
    });
  }
}

void TMainWindow::SyncFromModel() {
  for (TButtonBinding& b : buttons_) {
    if (!b.symbol && b.caption != b.model->Caption) {
      b.caption = b.model->Caption;
      b.widget->setText(Qs(b.caption));
    }
    const int enabled = b.model->Enabled, down = b.model->IsDown();
    if (enabled != b.enabled) {
      b.enabled = enabled;
      b.widget->setEnabled(enabled);
    }
    if (down != b.down && b.widget->isCheckable()) {
      b.down = down;
      b.widget->setChecked(down);
    }
    const TColor c = b.model->FontColor;
    if (c != b.color) {
      SetTextColor(b.widget, QPalette::ButtonText, c);
      b.color = c;
    }
  }
  for (TLabelBinding& l : labels_) {
    if (l.caption != l.model->Caption) {
      l.caption = l.model->Caption;
      l.widget->setText(Qs(l.caption));
    }
  }
  for (TSliderBinding& s : sliders_) {
    if (s.widget->value() != s.model->Position) {
      const QSignalBlocker block(s.widget);
      s.widget->setValue(s.model->Position);
    }
  }
  for (TMenuBinding& m : menus_) {
    const int enabled = m.model->Enabled, checked = m.model->Checked;
    if (enabled != m.enabled) {
      m.enabled = enabled;
      m.action->setEnabled(enabled);
    }
    if (checked != m.checked && m.action->isCheckable()) {
      m.checked = checked;
      m.action->setChecked(checked);
    }
  }
  if (readoutText_ != form_->LGVPanel.Caption) {
    readoutText_ = form_->LGVPanel.Caption;
    readout_->setText(Qs(readoutText_));
  }
  form_->UpdateStatusLine();
  FitStatusLine();
  const TColor rc = form_->LGVPanel.FontColor;
  if (rc != readoutColor_) {
    SetTextColor(readout_, QPalette::WindowText, rc);
    readoutColor_ = rc;
  }
}

void TMainWindow::FitStatusLine() {
  const int room = status_->contentsRect().width() - 2 * status_->margin() - status_->indent();
  // At every refresh: measured again only when the line or its room changed.
  std::string full = form_->StatusLine.Text();
  if (full == statusFull_ && room == statusRoom_) return;
  statusFull_ = std::move(full);
  statusRoom_ = room;
  const QFontMetrics metrics(status_->font());
  const std::string line = form_->StatusLine.Fit(
      [&](std::string_view s) { return metrics.horizontalAdvance(Qs(std::string(s))); }, room);
  status_->setText(metrics.elidedText(Qs(line), Qt::ElideRight, room));
  status_->setToolTip(Qs(statusFull_));
}

void TMainWindow::Refresh() {
  graph_->RefreshChanged();  // nothing to paint while nothing changed
  SyncFromModel();
}

void TMainWindow::LayOut() {
  TMainForm& f = *form_;
  int w = width(), h = height();
  f.FormCanResize(w, h);
  QWidget* body = centralWidget();
  const int bw = body->width(), bh = body->height();
  bottom_->setGeometry(0, bh - kBottomHeight, bw, kBottomHeight);
  right_->setGeometry(bw - kRightWidth, 0, kRightWidth, bh - kBottomHeight);
  graph_->setGeometry(0, 0, bw - kRightWidth, bh - kBottomHeight);
  auto place = [](QWidget* widget, const TControl& m) { widget->setGeometry(m.Left, m.Top, m.Width, m.Height); };
  place(exit_, f.ExitBtn);
  place(Widget(f.RunBtn), f.RunBtn);
  place(Widget(f.SwGaugeBar), f.SwGaugeBar);
  place(Widget(f.SineGaugeBar), f.SineGaugeBar);
  for (TLabelBinding& l : labels_) place(l.widget, *l.model);
}

QPushButton* TMainWindow::Widget(TSpeedButton& b) const {
  for (const TButtonBinding& x : buttons_)
    if (x.model == &b) return x.widget;
  return nullptr;
}

QSlider* TMainWindow::Widget(TGaugeBar& s) const {
  for (const TSliderBinding& x : sliders_)
    if (x.model == &s) return x.widget;
  return nullptr;
}

QAction* TMainWindow::Action(TMenuItem& m) const {
  for (const TMenuBinding& x : menus_)
    if (x.model == &m) return x.action;
  return nullptr;
}

bool TMainWindow::event(QEvent* event) {
  // A modal box (an instrument's error, say) came up over a drag: the drag's
  // release goes to the box, so end the drag, or its hold would stop every
  // later sweep.
  if (event->type() == QEvent::WindowBlocked) {
    form_->EndInterruptedDrags();
    SyncFromModel();
  }
  return QMainWindow::event(event);
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == status_ && event->type() == QEvent::Resize) FitStatusLine();
  // A press or release anywhere on the sweep time slider, as its own events.
  if (watched == Widget(form_->SwGaugeBar)) {
    // The second press of a double click moves the slider too.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
      form_->SwGaugeBarMouseDown(static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton);
    if (event->type() == QEvent::MouseButtonRelease) {
      // Let the slider take the release first, so the position is final.
      QMainWindow::eventFilter(watched, event);
      const bool left = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
      QMetaObject::invokeMethod(
          this,
          [this, left] {
            form_->SwGaugeBarMouseUp(left);
            SyncFromModel();
          },
          Qt::QueuedConnection);
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Without a window manager nothing holds the smallest size; ask again.
  if (width() < kMinWidth || height() < kMinHeight) {
    resize(std::max(width(), kMinWidth), std::max(height(), kMinHeight));
    return;
  }
  LayOut();
}

void TMainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  exit_->setFocus();
}

void TMainWindow::closeEvent(QCloseEvent* event) {
  if (!closed_ && !form_->CanClose()) {
    event->ignore();
    return;
  }
  if (!closed_) {
    closed_ = true;
    hide();  // gone at once: the close may still wait out a transfer
    form_->FormClose([] { QCoreApplication::processEvents(); });
  }
  event->accept();
}

}  // namespace selvane
