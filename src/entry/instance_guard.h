// Named system-wide guards (one per name, per user) that keep a second copy of
// the program, or an instrument's own control program, from starting while
// this one runs. The kernel releases a guard when its process ends, however it
// ends, so a crashed copy never blocks the next start. Window thread only.
#pragma once

#include <memory>
#include <string>

namespace selvane {

enum class TGuardResult { Created, AlreadyExists, Failed };

class TNamedGuard {
 public:
  // Tries to take the guard `name`; the result says whether it was taken.
  static std::unique_ptr<TNamedGuard> Create(const std::string& name, TGuardResult& result);
  ~TNamedGuard();  // releases the guard
  TNamedGuard(const TNamedGuard&) = delete;
  TNamedGuard& operator=(const TNamedGuard&) = delete;

 private:
  explicit TNamedGuard(int handle) : handle_(handle) {}
  int handle_;
};

// Where the guards live: $XDG_RUNTIME_DIR, else a private per-user directory
// under the system's temporary directory. Empty when neither is usable.
std::string GuardDirectory();

}  // namespace selvane
