// SPDX-License-Identifier: GPL-3.0-or-later
// Where the meter's record transfers run. Each one blocks until the meter
// answers (the kernel's USB control timeout bounds it, 5 s), so they run on a
// thread of their own, never on the window thread: a load at the meter's
// claim and a save leave every handler and the refresh free while the
// records move. A job's end is posted back to the window thread.
#pragma once

#include <functional>
#include <thread>

#include "window_ports/wait_ms.h"
#include "window_ports/window_post.h"

namespace selvane {

class IRecordTransfers {
 public:
  virtual ~IRecordTransfers() = default;
  // Window thread: runs `job` (the transfers) off the window thread, then
  // `done` on the window thread. One job at a time: the caller starts none
  // while one is under way.
  virtual void Start(std::function<void()> job, std::function<void()> done) = 0;
  // The job's thread, after each record: a pause for whatever else must run.
  virtual void BetweenRecords() = 0;
  // Window thread: returns once the job under way (if any) has ended; its
  // `done` is posted, not run. For the close, after the job was told to stop.
  virtual void Finish() = 0;
};

// The program's: one thread per job (a job is at most some 70 transfers),
// its end posted as a call to the window.
class TThreadTransfers final : public IRecordTransfers {
 public:
  explicit TThreadTransfers(IWindowPost& post) : post_(post) {}
  ~TThreadTransfers() override { Finish(); }
  TThreadTransfers(const TThreadTransfers&) = delete;
  TThreadTransfers& operator=(const TThreadTransfers&) = delete;

  void Start(std::function<void()> job, std::function<void()> done) override;
  void BetweenRecords() override {}
  void Finish() override;

 private:
  IWindowPost& post_;
  std::thread thread_;
};

// For a caller with no window to keep alive (the sweep command, which reads
// the records before it sweeps, and tests in virtual time): the transfers
// run on the calling thread, with its messages processed (WaitMs) after each
// record, and their end runs before Start returns.
class TCallerThreadTransfers final : public IRecordTransfers {
 public:
  void Start(std::function<void()> job, std::function<void()> done) override {
    job();
    done();
  }
  void BetweenRecords() override { WaitMs(0); }
  void Finish() override {}
};

}  // namespace selvane
