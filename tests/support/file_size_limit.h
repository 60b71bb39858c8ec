// SPDX-License-Identifier: GPL-3.0-or-later
// A file size limit for the process while `run` runs, so that a write past
// it fails ("File too large") instead of raising its signal; both are put
// back afterwards. For tests of a save that fails halfway.
#pragma once

#include <csignal>
#include <functional>
#include <sys/resource.h>

#include <gtest/gtest.h>

namespace selvane::test {

inline void WithFileSizeLimit(rlim_t bytes, const std::function<void()>& run) {
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = bytes;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  run();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldSignal);
}

}  // namespace selvane::test
