// SPDX-License-Identifier: GPL-3.0-or-later
#include "entry/instance_guard.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace selvane {

namespace {

// The address of an abstract socket: a NUL, then the name (not NUL-ended).
bool AbstractAddress(const std::string& name, sockaddr_un& addr, socklen_t& len) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (name.size() + 1 > sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path + 1, name.data(), name.size());
  len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return true;
}

// Anyone may bind any abstract name, so a name of ours in use may be held by
// another user's program: it is then no copy of ours, and saying "another
// copy runs" would send the user looking for one that is not there. Empty
// when the holder is this user or cannot be asked.
std::string HeldByAnotherUser(const sockaddr_un& addr, socklen_t len) {
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (probe < 0) return {};
  std::string held;
  ucred cred{};
  socklen_t credLen = sizeof cred;
  if (connect(probe, reinterpret_cast<const sockaddr*>(&addr), len) == 0 &&
      getsockopt(probe, SOL_SOCKET, SO_PEERCRED, &cred, &credLen) == 0 && cred.uid != getuid())
    held = "it is held by a program of user id " + std::to_string(cred.uid);
  close(probe);
  return held;
}

}  // namespace

std::string GuardName(const std::string& guardNamespace, const std::string& name) {
  return guardNamespace + std::to_string(getuid()) + "/" + name;
}

std::unique_ptr<TNamedGuard> TNamedGuard::Create(const std::string& name, TGuardResult& result, std::string& error,
                                                 const std::string& guardNamespace) {
  result = TGuardResult::Failed;
  error.clear();
  sockaddr_un addr;
  socklen_t len = 0;
  if (!AbstractAddress(GuardName(guardNamespace, name), addr, len)) {
    error = "the name is too long";
    return nullptr;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), len) != 0) {
    const int err = errno;
    close(fd);
    if (err == EADDRINUSE) {
      error = HeldByAnotherUser(addr, len);
      result = error.empty() ? TGuardResult::AlreadyExists : TGuardResult::Failed;
    } else {
      error = std::strerror(err);
    }
    return nullptr;
  }
  // Listening lets a later start ask who holds the name; nothing is accepted.
  listen(fd, 1);
  result = TGuardResult::Created;
  return std::unique_ptr<TNamedGuard>(new TNamedGuard(fd));
}

TNamedGuard::~TNamedGuard() {
  if (handle_ >= 0) close(handle_);
}

}  // namespace selvane
