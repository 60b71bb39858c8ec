// SPDX-License-Identifier: GPL-3.0-or-later
#include "fit/sweep_model.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/cal_lookup.h"
#include "engine/signal_chain.h"
#include "engine/sweep_ticks.h"

namespace selvane {

namespace {

// The sweep's own counts come from engine/sweep_ticks.h; the last point's
// wait at the stop is its settle there.
constexpr int kLastPointWait = kLastPointSettleTicks;
constexpr int kRingEvery = 10;  // samples per ring write

// The meter's low-pass dies away to 1e-13 of its start within this many
// samples (its slowest pole decays by e every 42 samples).
constexpr int kFilterSamples = 1300;
constexpr double kNegligibleWeight = 1e-8;

TSignalChain DesignedChain() {
  TSignalChain c;
  c.DesignLowPass();
  return c;
}

// The meter's basic line of the direct input: dB = gain x counts + offset.
CalEntry BasicLine() {
  TCalibration cal;
  cal.SetBasicCalDefaults();
  return cal.Entry(false, kBasicEntry);
}

int CycleTicks(size_t n) { return StoreTick(n - 1, n) + 1; }

}  // namespace

int StoreTick(size_t k, size_t n) {
  const int t = kFirstStoreTick + static_cast<int>(k);
  return n >= 2 && k + 1 == n ? t + kLastPointWait : t;
}

size_t StepReadAt(int tick, size_t n) {
  if (n == 0) return 0;
  if (tick <= 0) return n - 1;
  // The step sent at the tick before: step j goes out at tick settle + j.
  const int step = tick - 1 - kSettleTicks;
  return static_cast<size_t>(std::clamp(step, 0, static_cast<int>(n) - 1));
}

std::vector<double> SimulateSweep(const std::vector<double>& stepLevels, const TMeterTiming& timing, bool wholeCounts) {
  const size_t n = stepLevels.size();
  std::vector<double> stored(n, 0);
  if (n < 2) return stored;
  const CalEntry line = BasicLine();
  auto sample = [&](double levelDb) {
    const double counts = (levelDb - line.Offset) / line.Gain;
    if (!wholeCounts) return counts;
    return std::clamp(std::round(counts), 0.0, 4095.0);
  };
  TSignalChain chain = DesignedChain();
  const int fresh = std::clamp(timing.fresh & ~1, 2, 54);
  const int lagging = std::clamp(timing.lagging, 0, fresh);
  double before = stepLevels[n - 1];
  auto read = [&](double now) {
    for (int i = 0; i < fresh; ++i) chain.Push(sample(i < lagging ? before : now));
    before = now;
  };
  // Long enough at the stop for the filter to forget its zero start.
  for (int t = 0; t < 3 * kFilterSamples / fresh; ++t) read(stepLevels[n - 1]);
  chain.RestartDecimation();
  const int cycle = CycleTicks(n);
  for (int sweep = 0; sweep < 2; ++sweep) {
    size_t next = 0;  // the next point to store
    for (int t = 1; t <= cycle; ++t) {
      read(stepLevels[StepReadAt(t, n)]);
      if (sweep == 1 && next < n && t == StoreTick(next, n)) {
        const double counts = std::clamp(chain.FirSum(), 0.0, 4095.0);
        stored[next++] = line.Gain * counts + line.Offset;
      }
    }
    chain.RestartDecimation();  // the rewind at the cycle's last tick
  }
  return stored;
}

TSweepKernel::TSweepKernel(size_t points, const TMeterTiming& timing)
    : first_(points, 0), weights_(points), history_(points, 0), storeTick_(points, 0) {
  samples_ = std::clamp(timing.fresh & ~1, 2, 54);
  const int lagging = std::clamp(timing.lagging, 0, samples_);
  period_ = kRingEvery / std::gcd(samples_, kRingEvery);

  // The low-pass's response to one count, sample by sample: every push made
  // to write the ring, so the newest entry is each output.
  std::vector<double> impulse(kFilterSamples);
  TSignalChain chain = DesignedChain();
  for (int j = 0; j < kFilterSamples; ++j) {
    chain.RestartDecimation();
    chain.Push(j == 0 ? 1.0 : 0.0);
    impulse[static_cast<size_t>(j)] = chain.SampleRing[(chain.RingIndex + kRingSize - 1) % kRingSize];
  }
  // A store tick's weights on the samples before it (back offset 0: the
  // tick's last sample), by the phase of the ring's writes: counted from the
  // rewind, sample 1 writes and then every tenth.
  const int span = kRingEvery * (kRingSize - 1) + kRingEvery + kFilterSamples;
  sampleKernel_.assign(static_cast<size_t>(period_), std::vector<double>(static_cast<size_t>(span), 0));
  for (int p = 0; p < period_; ++p) {
    const int tick = p + period_;  // any tick of this phase after the rewind
    const int last = tick * samples_;
    const int newest = last - (last - 1) % kRingEvery;
    std::vector<double>& h = sampleKernel_[static_cast<size_t>(p)];
    for (int i = 0; i < kRingSize; ++i) {
      const int back = last - newest + kRingEvery * (kRingSize - 1 - i);
      for (int j = 0; j < kFilterSamples && back + j < span; ++j)
        h[static_cast<size_t>(back + j)] += FirWeights[i] * impulse[static_cast<size_t>(j)];
    }
  }
  // The same by the read each sample came from (0: the store tick's own):
  // sample b back is in the report of tick store - b / samples, whose first
  // `lagging` samples carry the read before that one.
  const int reads = span / samples_ + 2;
  std::vector<std::vector<double>> byRead(static_cast<size_t>(period_),
                                          std::vector<double>(static_cast<size_t>(reads), 0));
  for (int p = 0; p < period_; ++p)
    for (int b = 0; b < span; ++b) {
      const int slot = samples_ - 1 - b % samples_;
      const int back = b / samples_ + (slot < lagging ? 1 : 0);
      byRead[static_cast<size_t>(p)][static_cast<size_t>(back)] +=
          sampleKernel_[static_cast<size_t>(p)][static_cast<size_t>(b)];
    }
  for (size_t k = 0; k < points; ++k) {
    const int store = StoreTick(k, points);
    storeTick_[k] = store;
    const std::vector<double>& g = byRead[static_cast<size_t>(store % period_)];
    const size_t hi = StepReadAt(store, points), lo = StepReadAt(std::max(1, store - reads + 1), points);
    first_[k] = lo;
    std::vector<double>& w = weights_[k];
    w.assign(hi - lo + 1, 0);
    for (int d = 0; d < reads; ++d) {
      const int readTick = store - d;
      if (readTick <= 0) {
        history_[k] += g[static_cast<size_t>(d)];
      } else {
        w[StepReadAt(readTick, points) - lo] += g[static_cast<size_t>(d)];
      }
    }
    // The oldest steps' weights die away to nothing: leave out those below
    // kNegligibleWeight (together far below a millionth of a dB per dB).
    size_t skip = 0;
    while (skip + 1 < w.size() && std::fabs(w[skip]) < kNegligibleWeight) ++skip;
    first_[k] += skip;
    w.erase(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(skip));
  }
  // Noise: independent samples, so points share it where their kernels overlap.
  reach_ = static_cast<size_t>(span / samples_ + 1);
  covariance_.assign(static_cast<size_t>(period_), std::vector<double>(reach_ + 1, 0));
  for (int p = 0; p < period_; ++p) {
    const std::vector<double>& a = sampleKernel_[static_cast<size_t>(p)];
    for (size_t d = 0; d <= reach_; ++d) {
      const std::vector<double>& b = sampleKernel_[static_cast<size_t>((p + static_cast<int>(d)) % period_)];
      const size_t shift = d * static_cast<size_t>(samples_);
      double sum = 0;
      for (size_t j = 0; j + shift < b.size() && j < a.size(); ++j) sum += a[j] * b[j + shift];
      covariance_[static_cast<size_t>(p)][d] = sum;
    }
  }
}

double TSweepKernel::Apply(size_t k, const double* stepLevels, double before) const {
  const std::vector<double>& w = weights_[k];
  const double* l = stepLevels + first_[k];
  double sum = history_[k] * before;
  for (size_t j = 0; j < w.size(); ++j) sum += w[j] * l[j];
  return sum;
}

double TSweepKernel::NoiseCovariance(size_t k, size_t l) const {
  if (storeTick_[l] < storeTick_[k]) std::swap(k, l);
  const size_t d = static_cast<size_t>(storeTick_[l] - storeTick_[k]);
  if (d > reach_) return 0;
  return covariance_[static_cast<size_t>(storeTick_[k] % period_)][d];
}

}  // namespace selvane
