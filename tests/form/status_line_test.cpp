// SPDX-License-Identifier: GPL-3.0-or-later
// The status line's text from the form's state: instruments, the meter's
// conversion for the input in use, the probe, the stop reason; and what is
// left out first when the room is short.
#include "controls/status_line.h"

#include <gtest/gtest.h>

#include "support/form_fixture.h"
#include "support/idle_ports.h"

namespace selvane {
namespace {

TEST(StatusLine, SaysTheInstrumentsTheConversionInUseAndTheProbe) {
  struct Case {
    const char* name;
    bool gen, met;
    uint32_t knownX1, knownX10;
    bool basicOffEnabled, basicOffChecked, pendingX1, pendingX10, probe;
    const char* text;
  };
  constexpr uint32_t all = kAllCalEntries, part = kAllCalEntries & ~1u;
  const Case cases[] = {
      {"nothing plugged in", false, false, 0, 0, false, true, false, false, false, "Demo: no instruments  |  No probe"},
      {"generator alone", true, false, all, all, true, false, false, false, true, "Demo: Selgen only  |  Probe 10:1"},
      {"meter alone", false, true, all, all, true, false, false, false, false, "Demo: Selmet only  |  No probe"},
      {"no table read", true, true, 0, 0, false, true, false, false, false,
       "Selgen and Selmet  |  Calibration: basic conversion only  |  No probe"},
      {"direct table read", true, true, all, part, true, false, false, false, false,
       "Selgen and Selmet  |  Calibration: from the meter  |  No probe"},
      // The probe's table came incomplete: the tick uses its basic conversion.
      {"probe table incomplete", true, true, all, part, true, false, false, false, true,
       "Selgen and Selmet  |  Calibration: basic conversion only  |  Probe 10:1"},
      {"turned off", true, true, all, all, true, true, false, false, false,
       "Selgen and Selmet  |  Calibration: off  |  No probe"},
      {"probe table measured", true, true, all, all, true, false, false, true, true,
       "Selgen and Selmet  |  Calibration: measured, not saved  |  Probe 10:1"},
      {"the other table measured", true, true, all, all, true, false, false, true, false,
       "Selgen and Selmet  |  Calibration: from the meter  |  No probe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TFormFixture f;
    f.engine.Selgen.Claim(c.gen ? &test::IdleGenerator() : nullptr);
    f.engine.Selmet.Claim(c.met ? &test::IdleMeter() : nullptr);
    f.engine.Cal.SetKnownEntries(false, c.knownX1);
    f.engine.Cal.SetKnownEntries(true, c.knownX10);
    f.form.Compensationoff1.Enabled = c.basicOffEnabled;
    f.form.Compensationoff1.Checked = c.basicOffChecked;
    f.form.MeterCal().CalX1Pending = c.pendingX1;
    f.form.MeterCal().CalX10Pending = c.pendingX10;
    f.form.ProbeBtn.Down = c.probe;
    f.form.UpdateStatusLine();
    EXPECT_EQ(f.form.StatusLine.Text(), c.text);
    f.form.StatusLine.RunStopped("the meter was unplugged");
    EXPECT_EQ(f.form.StatusLine.Text(), std::string(c.text) + "  |  Stopped: the meter was unplugged");
  }
}

// The probe goes first (its button shows it), then the instruments (Run
// reads "Demo"), then the calibration; the stop reason stays to the last.
TEST(StatusLine, ShortRoomLeavesOutTheLeastImportantPartsFirst) {
  TStatusLine line;
  line.SetState({true, true, "from the meter", true});
  line.RunStopped("the meter was unplugged");
  const auto chars = [](std::string_view s) { return static_cast<int>(s.size()); };
  const std::string full = line.Text();
  ASSERT_EQ(full,
            "Selgen and Selmet  |  Calibration: from the meter  |  Probe 10:1  |  Stopped: the meter was unplugged");
  struct Case {
    int room;
    const char* text;
  };
  const Case cases[] = {
      {1000, full.c_str()},
      {static_cast<int>(full.size()), full.c_str()},
      {static_cast<int>(full.size()) - 1,
       "Selgen and Selmet  |  Calibration: from the meter  |  Stopped: the meter was unplugged"},
      {64, "Calibration: from the meter  |  Stopped: the meter was unplugged"},
      {63, "Stopped: the meter was unplugged"},
      {5, "Stopped: the meter was unplugged"},  // one part stays, for the view to elide
  };
  for (const Case& c : cases) EXPECT_EQ(line.Fit(chars, c.room), c.text) << c.room;
  line.RunStarted();
  EXPECT_EQ(line.Fit(chars, 30), "Calibration: from the meter");
}

}  // namespace
}  // namespace selvane
