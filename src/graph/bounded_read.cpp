// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace selvane {

TBoundedRead ReadBoundedFile(const std::string& path, size_t maxBytes) {
  TBoundedRead r;
  // Looked at before it is opened: opening some devices acts on them.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    r.error = errno;
    return r;
  }
  if (!S_ISREG(st.st_mode)) {
    r.status = TBoundedRead::NotRegular;
    return r;
  }
  // Non-blocking: should the name be a FIFO by now, the open returns at once.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    r.error = errno;
    return r;
  }
  // What was opened counts, not what was looked at.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    r.error = errno;
    r.status = S_ISREG(st.st_mode) ? TBoundedRead::Failed : TBoundedRead::NotRegular;
    close(fd);
    return r;
  }
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    r.status = TBoundedRead::TooLarge;
    close(fd);
    return r;
  }
  // At most one byte past the bound: the file may grow meanwhile, or (in
  // /proc) state no size at all.
  std::string& text = r.text;
  text.resize(static_cast<size_t>(st.st_size) + 1);
  size_t done = 0;
  for (;;) {
    if (done == text.size()) {
      if (text.size() > maxBytes) break;
      text.resize(std::min(text.size() * 2, maxBytes + 1));
    }
    const ssize_t n = read(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      r.error = errno;
      close(fd);
      text.clear();
      return r;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  if (done > maxBytes) {
    r.status = TBoundedRead::TooLarge;
    text.clear();
    return r;
  }
  text.resize(done);
  r.status = TBoundedRead::Read;
  return r;
}

}  // namespace selvane
