#include "entry/instance_guard.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace selvane {

namespace {

// A directory we may keep lock files in: ours, not writable by others.
bool IsPrivateDir(const std::string& dir) {
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 022) == 0;
}

}  // namespace

std::string GuardDirectory() {
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg == '/' && IsPrivateDir(xdg))
    return xdg;
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp && *tmp == '/') ? tmp : "/tmp";
  std::string dir = base + "/selvane-" + std::to_string(getuid());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return IsPrivateDir(dir) ? dir : std::string();
}

std::unique_ptr<TNamedGuard> TNamedGuard::Create(const std::string& name, TGuardResult& result) {
  result = TGuardResult::Failed;
  std::string dir = GuardDirectory();
  if (dir.empty()) return nullptr;
  std::string path = dir + "/" + name + ".lock";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    result = (errno == EWOULDBLOCK) ? TGuardResult::AlreadyExists : TGuardResult::Failed;
    close(fd);
    return nullptr;
  }
  result = TGuardResult::Created;
  return std::unique_ptr<TNamedGuard>(new TNamedGuard(fd));
}

TNamedGuard::~TNamedGuard() {
  if (handle_ >= 0) close(handle_);
}

}  // namespace selvane
