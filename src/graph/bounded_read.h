// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a small text file the user names or keeps (a trace table, the
// settings file) without trusting what the name stands for: only a regular
// file is opened (links followed, as open would), nothing blocks on a FIFO,
// and no more than a bound is ever read. Any thread; no shared state.
#pragma once

#include <cstddef>
#include <string>

namespace selvane {

struct TBoundedRead {
  enum TStatus { Read, Failed, NotRegular, TooLarge } status = Failed;
  std::string text;  // the whole file, when Read
  int error = 0;     // errno, when Failed
};

// Reads the regular file at `path` if it holds at most `maxBytes` bytes.
// A larger one is refused from its size where it states one, and otherwise
// after reading one byte past the bound.
TBoundedRead ReadBoundedFile(const std::string& path, size_t maxBytes);

}  // namespace selvane
