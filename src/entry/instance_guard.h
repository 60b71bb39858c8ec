// SPDX-License-Identifier: GPL-3.0-or-later
// Named guards, one per name and per user, that keep a second copy of the
// program, or an instrument's own control program, from starting while this
// one runs. Each is an abstract unix socket named by the user's id: no file,
// no folder and no environment variable moves it, and the kernel releases it
// when its process ends, however it ends, so a crashed copy never blocks the
// next start. Window thread only.
#pragma once

#include <memory>
#include <string>

namespace selvane {

enum class TGuardResult { Created, AlreadyExists, Failed };

// The program's guard names are "<namespace><uid>/<name>".
inline constexpr const char* kGuardNamespace = "selvane/";

class TNamedGuard {
 public:
  // Tries to take the guard `name` in `guardNamespace` (tests pass one of
  // their own, so they never meet a copy that really runs); the result says
  // whether it was taken, and `error` why not when it Failed.
  static std::unique_ptr<TNamedGuard> Create(const std::string& name, TGuardResult& result, std::string& error,
                                             const std::string& guardNamespace = kGuardNamespace);
  ~TNamedGuard();  // releases the guard
  TNamedGuard(const TNamedGuard&) = delete;
  TNamedGuard& operator=(const TNamedGuard&) = delete;

 private:
  explicit TNamedGuard(int handle) : handle_(handle) {}
  int handle_;
};

// The abstract socket name of a guard, without its leading NUL.
std::string GuardName(const std::string& guardNamespace, const std::string& name);

}  // namespace selvane
