// SPDX-License-Identifier: GPL-3.0-or-later
// What a sweep through the meter path makes of a true response, step by
// step as the engine runs it: the generator holds a step's frequency from
// the tick after the one that sent it, so the report read at a tick carries
// the level of the step sent at the tick before; its first samples still
// carry the input of the read before (the meter's detector lags); the
// samples go through the meter's low-pass, every tenth output into the ring
// (the writes' phase starts again at every rewind), the FIR over the ring
// gives the level of the tick, and point k is stored eight ticks after the
// rewind plus k (five ticks after step k was sent), the last point four
// ticks later, once the path has settled at the stop. Before the rewind the
// meter read the stop (the sweep before, or a Single sweep's hold there).
// Levels in dB at the meter's input; pure, any thread.
#pragma once

#include <cstddef>
#include <vector>

namespace selvane {

// How the meter fills its reports: `fresh` new samples a report (even,
// 2..54), the first `lagging` of them still the input of the read before.
// The defaults are the timing the engine's store lines up with.
struct TMeterTiming {
  int fresh = 54;
  int lagging = 36;
};

// Ticks after the rewind tick at which point k of an n-point sweep is stored.
int StoreTick(size_t k, size_t n);
// The step (0 .. n - 1) whose frequency the report read `tick` ticks after
// the rewind carries; before the sweep (tick <= 0) the stop, n - 1.
size_t StepReadAt(int tick, size_t n);

// The stored levels (dB) of the second of two sweeps back to back, each
// step at `stepLevels`[k] dB: the engine's chain run sample by sample. With
// `wholeCounts` the samples are whole counts of the meter's basic line,
// 0..4095, as a meter without noise sends them; without, the exact levels.
std::vector<double> SimulateSweep(const std::vector<double>& stepLevels, const TMeterTiming& timing, bool wholeCounts);

// The same without whole counts, as weights: the chain is linear in dB, so
// stored point k is a weighted sum of the steps' levels (the weights add up
// to 1), plus what it still holds of the time before the sweep.
class TSweepKernel {
 public:
  explicit TSweepKernel(size_t points, const TMeterTiming& timing = {});

  size_t Points() const { return first_.size(); }
  // Point k's weights apply to steps FirstStep(k) onward.
  size_t FirstStep(size_t k) const { return first_[k]; }
  const std::vector<double>& Weights(size_t k) const { return weights_[k]; }
  // Weight of the level before the sweep in point k.
  double HistoryWeight(size_t k) const { return history_[k]; }
  // Point k for the steps' levels (indexed by step) and the level before.
  double Apply(size_t k, const double* stepLevels, double before) const;
  // Covariance of the noise of points k and l (counts squared) for sample
  // noise of one count rms, independent from sample to sample.
  double NoiseCovariance(size_t k, size_t l) const;
  // Points k and l further apart than this have independent noise.
  size_t NoiseReach() const { return reach_; }

 private:
  std::vector<size_t> first_;
  std::vector<std::vector<double>> weights_;
  std::vector<double> history_;
  std::vector<int> storeTick_;
  int period_ = 1;  // ticks of the ring writes' pattern
  int samples_ = 54;
  // Per phase of the store tick: a point's weights on the samples before
  // its store, newest first; and the covariance table by phase and ticks apart.
  std::vector<std::vector<double>> sampleKernel_;
  std::vector<std::vector<double>> covariance_;
  size_t reach_ = 0;
};

}  // namespace selvane
