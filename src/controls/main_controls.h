// SPDX-License-Identifier: GPL-3.0-or-later
// Every control of the main window with its designed place, caption, group and
// initial state. Owned by TMainForm.
#pragma once

#include "controls/controls.h"

namespace selvane {

struct TMainControls {
  TMainControls();

  // Bottom panel.
  TLabel SweepRangeLabel{9, 5, 122, 15, "Sweep range"};
  TSpeedButton FStartBtn{9, 25, 40, 21, "Start"};
  TSpeedButton FStopBtn{50, 25, 40, 21, "Stop"};
  TSpeedButton RLockBtn{91, 25, 40, 21, "Lock", -1, true};
  TLabel SweepModeLabel{141, 5, 81, 15, "Sweep mode"};
  TSpeedButton AutoSweepBtn{141, 25, 40, 21, "Auto", -2, true};
  TSpeedButton SingleSweepBtn{182, 25, 40, 21, "Single", -2, true};
  TLabel SweepLabel{232, 5, 47, 15, "Sweep"};
  TSpeedButton SwRstBtn{232, 25, 23, 21, "q"};
  TSpeedButton PauseBtn{256, 25, 23, 21, ";", -3, true};
  TLabel SwTimeLabel{352, 5, 97, 15, "Sweep time:"};
  TGaugeBar SwGaugeBar{289, 28, 172, 16, 1, 100, 10};
  TLabel OutLevelLabel{520, 5, 97, 15, "Output:"};
  TGaugeBar SineGaugeBar{469, 28, 172, 16, 0, 255, 0};
  TSpeedButton RunBtn{656, 3, 50, 46, "Run", -4, true};
  TPushButton ExitBtn{718, 16, 60, 25, "Exit"};

  // Right panel.
  TLabel InputLabel{3, 3, 70, 15, "Input"};
  TPanel LGVPanel{3, 21, 70, 27, ""};
  TSpeedButton InVrmsBtn{5, 50, 33, 21, "Vrms", -5};
  TSpeedButton IndBVBtn{38, 50, 33, 21, "dBV", -5};
  TSpeedButton ProbeBtn{5, 72, 66, 21, "Probe 10:1", -6, true};
  TLabel FreqCompLabel{3, 98, 70, 15, "Freq comp"};
  TSpeedButton CompSetBtn{5, 116, 33, 21, "Set"};
  TSpeedButton CompOnBtn{38, 116, 33, 21, "On", -7, true};
  TLabel OverlayLabel{3, 142, 70, 15, "Overlay"};
  TSpeedButton OvrSetBtn{5, 160, 33, 21, "Set"};
  TSpeedButton OvrOnBtn{38, 160, 33, 21, "On", -8, true};
  TLabel CursorsLabel{3, 186, 70, 15, "Cursors"};
  TSpeedButton LvlCurBtn{5, 204, 33, 21, "Hor", -9, true};
  TSpeedButton FreqCurBtn{38, 204, 33, 21, "Vert", -10, true};
  TSpeedButton ZoomAreaBtn{5, 226, 66, 21, "Zoom area"};
  TSpeedButton ZoomFitBtn{5, 248, 66, 21, "Zoom fit"};
  TSpeedButton ZoomAllBtn{5, 270, 66, 21, "Zoom all"};
  // Cursors on the peak of a complete trace and its -3 dB points; a toggle
  // that stays down while it follows the sweeps of Auto.
  TSpeedButton PeakBtn{5, 292, 66, 21, "Peak", -11, true};
  // Draws the resonance Peak fitted over the trace while Peak's line stands.
  TSpeedButton FitCurveBtn{5, 314, 66, 21, "Fit curve", -12, true};

  // Menus.
  TMenuItem File1{"&File"};
  TMenuItem SaveScr{"&Save screen"};
  TMenuItem Exporttrace1{"E&xport trace...", false};
  TMenuItem Loadoverlay1{"&Load overlay..."};
  TMenuItem Loadlimitmask1{"Load limit &mask..."};
  TMenuItem Clearlimitmask1{"Clea&r limit mask", false};
  TMenuItem Savesession1{"Sa&ve session..."};
  TMenuItem Opensession1{"&Open session..."};
  TMenuItem Exit1{"&Exit"};
  TMenuItem UtilitiesMenu{"&Utilities", false};
  TMenuItem Calibration1{"&Calibration"};
  TMenuItem Savecalibrationdata1{"&Save calibration data", false};
  TMenuItem Compensationoff1{"&Basic compensation off", false, true};
  // The level reference of the graph, the readouts and the export: one of
  // the two is checked.
  TMenuItem Level1{"&Level"};
  TMenuItem LevelReOneVolt1{"dB re &1 V", true, true};
  TMenuItem LevelReOutput1{"dB re &output"};
  TMenuItem About1{"&About"};

  // The About box's maker line (its text may be replaced at run time).
  TLabel AboutMakerLabel{72, 58, 160, 15, "By the Selvane developers"};
};

}  // namespace selvane
