// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/main_controls.h"

namespace selvane {

// Completes the start-up state that the member initialisers leave open: caption colours, tags, and
// which buttons begin down or disabled.
TMainControls::TMainControls() {
  for (TLabel* l : {&SweepRangeLabel, &SweepModeLabel, &SweepLabel, &SwTimeLabel, &OutLevelLabel, &InputLabel,
                    &FreqCompLabel, &OverlayLabel, &CursorsLabel})
    l->FontColor = clTeal;
  FStartBtn.Tag = 1;
  FStopBtn.Tag = 2;
  RLockBtn.Tag = 2;
  SingleSweepBtn.Tag = 1;
  IndBVBtn.Tag = 1;
  AutoSweepBtn.Down = true;
  // This group does not allow all its buttons up, so one has to start down.
  InVrmsBtn.Down = true;
  for (TSpeedButton* b :
       {&SwRstBtn, &PauseBtn, &CompSetBtn, &CompOnBtn, &OvrSetBtn, &OvrOnBtn, &ZoomAreaBtn, &ZoomFitBtn, &PeakBtn})
    b->Enabled = false;
  LGVPanel.FontColor = clAqua;
}

}  // namespace selvane
