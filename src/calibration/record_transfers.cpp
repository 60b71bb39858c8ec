// SPDX-License-Identifier: GPL-3.0-or-later
#include "calibration/record_transfers.h"

#include <utility>

namespace selvane {

void TThreadTransfers::Start(std::function<void()> job, std::function<void()> done) {
  // The last job has posted its end already (the caller starts the next one
  // only after that end ran), so this join is at most its last instructions.
  Finish();
  thread_ = std::thread([this, job = std::move(job), done = std::move(done)]() mutable {
    job();
    post_.PostCall(std::move(done));
  });
}

void TThreadTransfers::Finish() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace selvane
