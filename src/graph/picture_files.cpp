// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/picture_files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace selvane {

namespace {

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> EncodeBmp(const uint8_t* rows, int width, int height, size_t strideBytes) {
  const uint32_t rowBytes = 4u * static_cast<uint32_t>(width);
  const uint32_t pixelBytes = rowBytes * static_cast<uint32_t>(height);
  std::vector<uint8_t> b(54 + static_cast<size_t>(pixelBytes), 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, 54 + pixelBytes);
  Put32(b, 10, 54);
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<uint32_t>(width));
  Put32(b, 22, static_cast<uint32_t>(-height));
  Put16(b, 26, 1);
  Put16(b, 28, 32);
  Put32(b, 34, pixelBytes);
  for (int y = 0; y < height; ++y)
    std::memcpy(&b[54 + y * static_cast<size_t>(rowBytes)], rows + y * strideBytes, rowBytes);
  return b;
}

namespace {

// Closes the descriptor on every path out.
class TFileDescriptor {
 public:
  explicit TFileDescriptor(int fd) : fd_(fd) {}
  ~TFileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;
  int Get() const { return fd_; }
  // Closes now; the result is close()'s, with errno set on failure.
  int Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd);
  }

 private:
  int fd_;
};

bool Fail(std::string& error, int err) {
  error = std::strerror(err);
  return false;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a name leads to, with links followed the way open() follows them:
// the kernel resolves them, with its own rules (in a sticky shared folder
// such as /tmp, a link of another user is not followed), and the opened file
// tells where it is. A link to nothing is refused: writing through it would
// create a file where the user did not look, without the overwrite question
// an existing file gets. `exists` and `st` describe what was found.
bool FindTarget(const std::string& path, std::string& target, bool& exists, struct stat& st, std::string& error) {
  target = path;
  exists = lstat(path.c_str(), &st) == 0;
  if (!exists || !S_ISLNK(st.st_mode)) return true;  // the create reports other faults
  TFileDescriptor fd(::open(path.c_str(), O_PATH | O_CLOEXEC));
  if (fd.Get() < 0) {
    if (errno != ENOENT) return Fail(error, errno);
    error = "A symbolic link to a file that does not exist";
    return false;
  }
  if (fstat(fd.Get(), &st) != 0) return Fail(error, errno);
  char where[PATH_MAX];
  const std::string self = "/proc/self/fd/" + std::to_string(fd.Get());
  const ssize_t n = readlink(self.c_str(), where, sizeof where);
  if (n < 0) return Fail(error, errno);
  if (n == static_cast<ssize_t>(sizeof where)) return Fail(error, ENAMETOOLONG);
  target.assign(where, static_cast<size_t>(n));
  return true;
}

// A new file beside the target under a short name of its own, so that a
// target name close to the system's limit still leaves room. Created with
// 0666 so the umask and the folder's default ACL apply as for a plain create.
int CreateTemporary(const std::string& folder, std::string& temp) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<uint64_t> fallback{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    uint64_t r = 0;
    if (getrandom(&r, sizeof r, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof r))
      r = (static_cast<uint64_t>(getpid()) << 32) ^ (fallback.fetch_add(1) * 0x9E3779B97F4A7C15u);
    temp = folder + "/.sv-";
    for (int i = 0; i < 8; ++i, r /= sizeof kLetters - 1) temp.push_back(kLetters[r % (sizeof kLetters - 1)]);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool WriteAll(int fd, const void* data, size_t size, int& err) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool WriteFileAtomicallyFrom(const std::string& path, const std::function<bool(const TByteSink& write)>& produce,
                             std::string& error) {
  std::string target;
  bool exists = false;
  struct stat old;
  if (!FindTarget(path, target, exists, old, error)) return false;
  if (exists && !S_ISREG(old.st_mode) && !S_ISDIR(old.st_mode)) {
    error = "Not a regular file";  // a device or pipe must never be replaced by a file
    return false;
  }
  if (exists && S_ISREG(old.st_mode) && access(target.c_str(), W_OK) != 0) return Fail(error, errno);

  std::string temp;
  TFileDescriptor fd(CreateTemporary(FolderOf(target), temp));
  if (fd.Get() < 0) return Fail(error, errno);
  auto abandon = [&](int err) {
    unlink(temp.c_str());
    return err != 0 ? Fail(error, err) : false;
  };
  if (exists && S_ISREG(old.st_mode)) {
    // Best effort: only the superuser may give a file away.
    if (fchown(fd.Get(), old.st_uid, old.st_gid) != 0) (void)fchown(fd.Get(), static_cast<uid_t>(-1), old.st_gid);
    // Only the permission bits: a picture must not inherit setuid, setgid or sticky.
    if (fchmod(fd.Get(), old.st_mode & 0777) != 0) return abandon(errno);
  }
  int writeError = 0;
  const TByteSink sink = [&](const void* data, size_t size) {
    return writeError == 0 && WriteAll(fd.Get(), data, size, writeError);
  };
  if (!produce(sink) || writeError != 0) return abandon(writeError);
  if (fsync(fd.Get()) != 0) return abandon(errno);
  if (fd.Close() != 0) return abandon(errno);
  if (std::rename(temp.c_str(), target.c_str()) != 0) return abandon(errno);
  // The rename itself reaches the disk with the folder.
  const int folder = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    (void)fsync(folder);
    ::close(folder);
  }
  return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error) {
  return WriteFileAtomicallyFrom(
      path, [bytes](const TByteSink& write) { return write(bytes.data(), bytes.size()); }, error);
}

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  return WriteFileAtomicallyFrom(
      path, [&bytes](const TByteSink& write) { return write(bytes.data(), bytes.size()); }, error);
}

}  // namespace selvane
