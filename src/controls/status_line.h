// The status line under the bottom panel: what the user should know about
// the analyzer's state that no control shows, now why the last run stopped
// when it was not the user who stopped it. Plain text, window thread only;
// the window shows Text() at each refresh.
#pragma once

#include <string>

namespace selvane {

class TStatusLine {
 public:
  // The run was stopped for the user by something else: why, as a clause
  // ("the meter was unplugged"). Replaces what was said of an earlier run.
  void RunStopped(const std::string& why) { run_ = "Stopped: " + why; }
  // A new run begins: what was said of the last one no longer applies.
  void RunStarted() { run_.clear(); }
  // The whole line as shown; empty when there is nothing to say.
  const std::string& Text() const { return run_; }

 private:
  std::string run_;
};

}  // namespace selvane
