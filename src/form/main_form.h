// The main window's model: its controls, the graph, the engine and the
// handlers that the window's controls and the engine's end of sweep run.
// Window thread, except what the engine's timer thread reads (atomics).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "window_ports/dialogs.h"
#include "controls/main_controls.h"
#include "engine/engine.h"
#include "engine/periodic_timer.h"
#include "window_ports/window_post.h"
#include "graph/fra_screen.h"

namespace selvane {

inline constexpr int kMainWidth = 800;
inline constexpr int kMainHeight = 540;
inline constexpr int kMinWidth = 640;
inline constexpr int kMinHeight = 415;
inline constexpr const char* kInvalidFrequencyText = "Invalid frequency value";

// Pointer shapes over the graph, by the values of the standard cursors.
enum class TPointerShape { crDefault = 0, crSizeNS = -7, crSizeWE = -9, crHandPoint = -21 };

class TMainForm : public TMainControls {
 public:
  TMainForm(IDialogs& dialogs, IWindowPost& post, ITimer& timer);
  ~TMainForm();

  // Engine start: filter, graph, engine state, graph size, timer, first trace.
  void FormCreate(int imageWidth, int imageHeight);
  void InitEngine();
  // The refresh message: level readout every seventh call, then the redraw.
  void RefreshScreen();
  // Window closing: presence cleared, timer stopped, pending messages run
  // (`processPending`), closing sequence to the generator.
  void FormClose(const std::function<void()>& processPending);
  void FormDestroy();

  // Window resizing: the smallest size, and Exit, Run and the two sliders
  // laid out along the bottom panel for the new outer size (w, h).
  void FormCanResize(int& w, int& h);

  // A click on a speed button: its group changes its Down state as the
  // button's kind says, then the button's handler runs.
  void Click(TSpeedButton& b);

  // Handlers.
  void RunBtnClick();
  void SweepBtnClick();
  void FSetBtnClick(int tag);
  void RLockBtnClick();
  void SwGaugeBarChange();
  void SwGaugeBarMouseDown(bool leftButton);
  void SwGaugeBarMouseUp(bool leftButton);
  void SwRstBtnClick();
  void PauseBtnClick();
  void SineGaugeBarChange();
  void CompSetBtnClick();
  void CompOnBtnClick();
  void OvrSetBtnClick();
  void OvrOnBtnClick();
  void InvalidateTraceTools();
  void InBtnClick(int tag);
  void ProbeBtnClick();
  // The graph under the pointer: picture pixels, left button only for presses.
  void GraphMouseDown(bool leftButton, int x, int y);
  void GraphMouseMove(int x, int y);
  void GraphMouseUp();
  void CurBtnClick(TSpeedButton& sender);
  void ZoomAreaBtnClick();
  void ZoomAllBtnClick();
  void ZoomFitBtnClick();
  // The engine's end of a sweep, on the window thread.
  void SweepComplete(bool single);

  // Reads the meter's calibration records into the tables; run at the
  // meter's claim. Window thread; may show message boxes.
  void LoadCalibration();

  // The About box's hidden credit.
  static std::string HiddenCredit();

  std::unique_ptr<TFRAScreen> FRAScreen;
  TEngine Engine;
  int ReadoutDivider = 0;
  bool OriginClicked = false;  // the last left press on the graph was at (0, 0)
  int DragMarker = -1;
  TCursorHit DragCursor;
  TPointerShape PointerShape = TPointerShape::crDefault;
  // Redraws the graph and shows it; set by the window.
  std::function<void()> OnRender;
  // The size the window was given at creation.
  int Width = 0, Height = 0;

 private:
  IDialogs& dialogs_;
  ITimer& timer_;
  bool timerRunning_ = false;
};

}  // namespace selvane
