// SPDX-License-Identifier: GPL-3.0-or-later
// The status line under the bottom panel: what the user should know about
// the analyzer's state that no control shows plainly: which instruments are
// claimed (or Demo), where the meter's conversion comes from, the probe,
// whether the meter answers, and why the last run stopped when it was not
// the user who stopped it. Plain text, window thread only; the window gives it the form's state and shows
// Fit() at each refresh and after each handler.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace selvane {

// What the line speaks of, as the form has it now.
struct TStatusState {
  bool generator = false, meter = false;  // claimed
  // The meter's conversion as CalibrationStateText says it ("from the
  // meter", "basic conversion only", ...); not shown in Demo.
  std::string calibration;
  bool probe = false;        // "Probe 10:1" down
  bool meterSilent = false;  // the claimed meter has stopped answering in time
  // The meter's records are moving: the calibration is named also without
  // the generator.
  bool recordsMoving = false;
};

class TStatusLine {
 public:
  // The run was stopped for the user by something else: why, as a clause
  // ("the meter was unplugged"). Replaces what was said of an earlier run.
  void RunStopped(const std::string& why) { run_ = "Stopped: " + why; }
  // A new run begins: what was said of the last one no longer applies.
  void RunStarted() { run_.clear(); }
  // What was said of the last run; empty when nothing.
  const std::string& Stopped() const { return run_; }

  void SetState(const TStatusState& s) { state_ = s; }

  // The parts in the order shown, each with its rank: the higher, the longer
  // it stays when the room is short (the probe and the instruments have
  // their own buttons, the calibration and the stop reason none).
  struct TPart {
    std::string text;
    int rank;
  };
  std::vector<TPart> Parts() const {
    std::vector<TPart> p;
    const bool both = state_.generator && state_.meter;
    p.push_back({both               ? "Selgen and Selmet"
                 : state_.generator ? "Demo: Selgen only"
                 : state_.meter     ? "Demo: Selmet only"
                                    : "Demo: no instruments",
                 1});
    if ((both || (state_.meter && state_.recordsMoving)) && !state_.calibration.empty())
      p.push_back({"Calibration: " + state_.calibration, 2});
    p.push_back({state_.probe ? "Probe 10:1" : "No probe", 0});
    if (!run_.empty()) p.push_back({run_, 3});
    // Said above all else: nothing measured is shown while it lasts.
    if (state_.meter && state_.meterSilent) p.push_back({"The meter does not answer", 4});
    return p;
  }

  // The whole line.
  std::string Text() const { return Join(Parts()); }

  // The line for `room` units of `width` (the view's pixels): the parts of
  // lowest rank are left out until it fits or one part is left, which the
  // view may still elide.
  std::string Fit(const std::function<int(std::string_view)>& width, int room) const {
    std::vector<TPart> p = Parts();
    std::string line = Join(p);
    while (p.size() > 1 && width(line) > room) {
      size_t low = 0;
      for (size_t i = 1; i < p.size(); ++i)
        if (p[i].rank < p[low].rank) low = i;
      p.erase(p.begin() + static_cast<std::ptrdiff_t>(low));
      line = Join(p);
    }
    return line;
  }

 private:
  static std::string Join(const std::vector<TPart>& p) {
    std::string s;
    for (const TPart& x : p) s += (s.empty() ? "" : "  |  ") + x.text;
    return s;
  }

  std::string run_;
  TStatusState state_;
};

}  // namespace selvane
