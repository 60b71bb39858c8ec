// SPDX-License-Identifier: GPL-3.0-or-later
// A trace: one level per sweep point in dB x 100000 (3000000 is +30 dB).
// Entries are atomics because the timer thread stores points while the window
// thread draws them; the array itself is replaced only on the window thread,
// while no tick can touch it. Shared by reference between engine and graph.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace selvane {

// An empty point: every byte 0x7F.
inline constexpr int32_t kEmptyPoint = 0x7F7F7F7F;

class TChArray {
 public:
  TChArray(size_t n, int32_t fill) : size_(n), v_(new std::atomic<int32_t>[n]) { Fill(fill); }
  size_t Size() const { return size_; }
  int32_t Get(size_t i) const { return v_[i].load(std::memory_order_relaxed); }
  void Set(size_t i, int32_t x) { v_[i].store(x, std::memory_order_relaxed); }
  void Fill(int32_t x) {
    for (size_t i = 0; i < size_; ++i) Set(i, x);
  }
  std::shared_ptr<TChArray> Copy() const {
    auto c = std::make_shared<TChArray>(size_, 0);
    for (size_t i = 0; i < size_; ++i) c->Set(i, Get(i));
    return c;
  }

 private:
  size_t size_;
  std::unique_ptr<std::atomic<int32_t>[]> v_;
};

using TChBuffer = std::shared_ptr<TChArray>;

inline TChBuffer NewChBuffer(size_t n, int32_t fill) { return std::make_shared<TChArray>(n, fill); }
inline size_t LengthOf(const TChBuffer& b) { return b ? b->Size() : 0; }

}  // namespace selvane
