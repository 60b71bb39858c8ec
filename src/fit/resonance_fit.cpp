// SPDX-License-Identifier: GPL-3.0-or-later
#include "fit/resonance_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

#include "engine/cal_lookup.h"
#include "fit/sweep_model.h"
#include "graph/peak_finder.h"
#include "link/meter_report.h"
#include "values/scales.h"

namespace selvane {

namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

constexpr double kDbPerNeper = 20 / std::numbers::ln10;

// A point whose sum still holds this much of the time before the sweep
// depends on what the meter read then, which the model does not know.
constexpr double kHistoryLimit = 1e-6;
// Beyond these (twice the standard deviation) the trace is too noisy to
// give a figure worth showing.
constexpr double kNoisyCentre = 0.01, kNoisyQ = 0.2;
// The rms of the points' second differences above which a trace is noise.
constexpr double kNoisyPointsDb = 0.5;
// The fewest points between the crossings for residuals to tell noise.
constexpr size_t kFewBandPoints = 4;
// A trace whose end lies this close to its top has its top there.
constexpr double kAtEndDb = 0.1;
// What the forward model may miss of a stored point: it reproduces the
// bench's traces within this.
constexpr double kModelErrorDb = 0.01;
// How far above its mean (in its standard deviations) chi-square of the
// residuals may lie before the points are taken for another shape.
constexpr double kChiSquareSigmas = 5;
// A stored level is a whole number of 0.00001 dB.
constexpr double kStoreStepDb = 1e-5;

const char* const kFlat = "No resonance to fit: the trace never falls 3 dB below its top.";
const char* const kAtEnd = "No resonance to fit: the top lies at an end of the sweep.";
const char* const kCrossingOutside = "No resonance to fit: a -3 dB point lies outside the sweep.";
const char* const kTwoPeaks = "Two peaks: one resonance does not fit this trace.";
const char* const kTooFew = "Too few points around the peak for a fit. Narrow the range or sweep longer.";
const char* const kNoisy = "Too noisy for a fit.";
const char* const kNoMatch = "No resonance matches the trace.";
const char* const kTimingVaried = "No fit: the meter's reports changed in size during the sweep.";

// A meter that does not say its timing is taken at the lag the engine's
// store lines up with, and fitted again at these to see how far that moves
// the figures: the lags a meter's detector can have, 0 to one report.
constexpr double kNominalLag = 2.0 / 3.0;
constexpr std::array<double, 3> kOtherLags = {0.0, 1.0 / 3.0, 1.0};

// The band-pass in dB and its derivatives by top (dB), ln f0 and ln Q.
struct TShape {
  double top, f0, q;
  double Level(double f) const {
    const double x = f / f0, d = q * (x - 1 / x);
    return top - 10 * std::log10(1 + d * d);
  }
  void Derivatives(double f, double& level, Vec3& g) const {
    const double x = f / f0, d = q * (x - 1 / x), den = 1 + d * d;
    level = top - 10 * std::log10(den);
    g = {1, kDbPerNeper * d * q * (x + 1 / x) / den, -kDbPerNeper * d * d / den};
  }
};

bool Solve(Mat3 a, Vec3 b, Vec3& x) {
  for (int c = 0; c < 3; ++c) {
    int p = c;
    for (int r = c + 1; r < 3; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
    if (!(std::fabs(a[p][c]) > 0)) return false;
    std::swap(a[p], a[c]);
    std::swap(b[p], b[c]);
    for (int r = c + 1; r < 3; ++r) {
      const double m = a[r][c] / a[c][c];
      for (int k = c; k < 3; ++k) a[r][k] -= m * a[c][k];
      b[r] -= m * b[c];
    }
  }
  for (int c = 2; c >= 0; --c) {
    double s = b[c];
    for (int k = c + 1; k < 3; ++k) s -= a[c][k] * x[k];
    x[c] = s / a[c][c];
  }
  return std::isfinite(x[0]) && std::isfinite(x[1]) && std::isfinite(x[2]);
}

bool Invert(const Mat3& a, Mat3& inv) {
  for (int c = 0; c < 3; ++c) {
    Vec3 e{0, 0, 0}, col{0, 0, 0};
    e[c] = 1;
    if (!Solve(a, e, col)) return false;
    for (int r = 0; r < 3; ++r) inv[r][c] = col[r];
  }
  return true;
}

// The model's view of the trace: its points' frequencies and, through the
// meter, the sums that make each stored point.
class TModel {
 public:
  // `kernel`: the meter path's sums for this trace, or null for points read
  // as they are (the Demo's, a table's).
  TModel(const std::vector<double>& y, const TTraceSpan& span, const TSweepKernel* kernel, size_t first, size_t count)
      : y_(y), first_(first), count_(count), n_(y.size()), meter_(kernel != nullptr), kernel_(kernel) {
    // The steps the fitted points draw on, and the stop (the time before).
    // (Each point's own: which steps a sum reaches depends on the report
    // size, and the negligible weights left out need not fall in order.)
    stepLo_ = first;
    stepHi_ = first + count - 1;
    if (meter_)
      for (size_t k = first; k < first + count; ++k) {
        stepLo_ = std::min(stepLo_, kernel_->FirstStep(k));
        stepHi_ = std::max(stepHi_, kernel_->FirstStep(k) + kernel_->Weights(k).size() - 1);
      }
    freqs_.resize(stepHi_ - stepLo_ + 1);
    for (size_t s = stepLo_; s <= stepHi_; ++s) freqs_[s - stepLo_] = PointFreq(span, s);
    stopFreq_ = PointFreq(span, n_ - 1);
    level_.resize(freqs_.size());
    grad_[0].resize(freqs_.size());
    grad_[1].resize(freqs_.size());
    grad_[2].resize(freqs_.size());
  }

  bool Meter() const { return meter_; }
  const TSweepKernel* Kernel() const { return kernel_; }
  size_t First() const { return first_; }
  int Evaluations() const { return evaluations_; }
  size_t Count() const { return count_; }
  double FreqOf(size_t point) const { return freqs_[point - stepLo_]; }

  // Residuals (measured - model) and, with `jacobian`, the model's derivatives.
  double Evaluate(const TShape& s, std::vector<double>& r, std::vector<Vec3>* jacobian) {
    evaluations_ += jacobian ? 4 : 1;  // a pass with derivatives applies the sums four times
    for (size_t j = 0; j < freqs_.size(); ++j) {
      if (jacobian) {
        Vec3 g;
        s.Derivatives(freqs_[j], level_[j], g);
        for (int c = 0; c < 3; ++c) grad_[c][j] = g[c];
      } else {
        level_[j] = s.Level(freqs_[j]);
      }
    }
    Vec3 stopGrad{0, 0, 0};
    double stopLevel = 0;
    s.Derivatives(stopFreq_, stopLevel, stopGrad);
    r.resize(count_);
    if (jacobian) jacobian->resize(count_);
    double rss = 0;
    for (size_t i = 0; i < count_; ++i) {
      const size_t k = first_ + i;
      double m = 0;
      Vec3 g{0, 0, 0};
      if (meter_) {
        const double* base = level_.data() - static_cast<std::ptrdiff_t>(stepLo_);
        m = kernel_->Apply(k, base, stopLevel);
        if (jacobian)
          for (int c = 0; c < 3; ++c)
            g[c] = kernel_->Apply(k, grad_[c].data() - static_cast<std::ptrdiff_t>(stepLo_), stopGrad[c]);
      } else {
        m = level_[k - stepLo_];
        for (int c = 0; c < 3; ++c) g[c] = grad_[c][k - stepLo_];
      }
      r[i] = y_[k] - m;
      if (jacobian) (*jacobian)[i] = g;
      rss += r[i] * r[i];
    }
    return rss;
  }

 private:
  const std::vector<double>& y_;
  size_t first_, count_, n_;
  bool meter_;
  const TSweepKernel* kernel_;
  size_t stepLo_ = 0, stepHi_ = 0;
  std::vector<double> freqs_, level_;
  std::array<std::vector<double>, 3> grad_;
  double stopFreq_ = 0;
  int evaluations_ = 0;
};

// Sums over the points that one fit may take (a pass with derivatives
// counts four), all starts together: its time is bounded by the points,
// whatever the trace.
constexpr int kMaxEvaluations = 160;

struct TSolution {
  TShape shape{};
  double rss = INFINITY;
};

// Levenberg-Marquardt over (top, ln f0, ln Q): a fixed number of steps at
// most, each one pass over the points, so the time follows the points.
TSolution Fit(TModel& model, TShape start, double fLow, double fHigh) {
  std::vector<double> r;
  std::vector<Vec3> jac;
  TSolution best{start, model.Evaluate(start, r, &jac)};
  double lambda = 1e-3;
  while (model.Evaluations() < kMaxEvaluations) {
    Mat3 a{};
    Vec3 b{0, 0, 0};
    for (size_t i = 0; i < r.size(); ++i)
      for (int p = 0; p < 3; ++p) {
        b[p] += jac[i][p] * r[i];
        for (int q = 0; q < 3; ++q) a[p][q] += jac[i][p] * jac[i][q];
      }
    bool improved = false;
    for (int tries = 0; tries < 12 && !improved && model.Evaluations() < kMaxEvaluations; ++tries) {
      Mat3 damped = a;
      for (int p = 0; p < 3; ++p) damped[p][p] *= 1 + lambda;
      Vec3 d{0, 0, 0};
      if (!Solve(damped, b, d)) {
        lambda *= 10;
        continue;
      }
      TShape next{best.shape.top + d[0], best.shape.f0 * std::exp(std::clamp(d[1], -0.5, 0.5)),
                  best.shape.q * std::exp(std::clamp(d[2], -1.0, 1.0))};
      next.f0 = std::clamp(next.f0, fLow, fHigh);
      next.q = std::clamp(next.q, 0.05, 10000.0);
      std::vector<double> r2;
      const double rss = model.Evaluate(next, r2, nullptr);
      if (rss < best.rss) {
        const double gain = best.rss - rss;
        best = {next, rss};
        lambda = std::max(lambda / 3, 1e-9);
        improved = true;
        if (gain <= 1e-14 * (1 + rss) || (std::fabs(d[1]) < 1e-10 && std::fabs(d[2]) < 1e-10)) return best;
      } else {
        lambda *= 4;
      }
    }
    if (!improved) return best;
    model.Evaluate(best.shape, r, &jac);
  }
  return best;
}

// The rms of the trace's second differences, taken robustly (the median's
// scale), per point: what noise it carries beside its shape.
double PointNoiseDb(const std::vector<double>& y) {
  if (y.size() < 5) return 0;
  std::vector<double> d;
  d.reserve(y.size());
  for (size_t i = 1; i + 1 < y.size(); ++i) d.push_back(std::fabs(y[i + 1] - 2 * y[i] + y[i - 1]));
  std::nth_element(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(d.size() / 2), d.end());
  return 1.4826 * d[d.size() / 2] / std::sqrt(6.0);
}

// Another top that rises by `prominence` above the lowest level between it
// and the main top, within the fit's depth of it.
bool SecondPeak(const std::vector<double>& y, size_t top, double prominence) {
  const double floor = y[top] - kFitDepthDb;
  for (const int dir : {-1, 1}) {
    double low = y[top];
    for (size_t j = top; dir < 0 ? j-- > 0 : ++j < y.size();) {
      low = std::min(low, y[j]);
      if (y[j] >= floor && y[j] - low >= prominence) return true;
    }
  }
  return false;
}

}  // namespace

TResonanceFit FitResonance(const std::vector<double>& y, const TTraceSpan& span, const TMeterSeen& seen,
                           double noiseCounts) {
  TResonanceFit fit;
  fit.throughMeter = span.throughMeter;
  const size_t n = y.size();
  if (n < kFitMinPoints || !(span.stopPos > span.startPos)) {
    fit.why = kTooFew;
    return fit;
  }
  for (const double v : y)
    if (!std::isfinite(v)) {
      fit.why = kNoMatch;
      return fit;
    }
  const size_t top = static_cast<size_t>(std::max_element(y.begin(), y.end()) - y.begin());
  const double half = y[top] - 10 * std::log10(2.0);
  std::optional<size_t> low, high;
  for (size_t j = top; j-- > 0;)
    if (y[j] <= half) {
      low = j;
      break;
    }
  for (size_t j = top + 1; j < n; ++j)
    if (y[j] <= half) {
      high = j;
      break;
    }
  if (!low && !high) {
    fit.why = kFlat;
    return fit;
  }
  if (!low || !high) {
    // The top at the end (or as good as: the meter path rounds it off) or
    // one crossing beyond an end that the trace falls toward.
    const double endLevel = low ? y[n - 1] : y[0];
    fit.why = y[top] - endLevel < kAtEndDb ? kAtEnd : kCrossingOutside;
    return fit;
  }
  // The points within the depth around the top, less those that still hold
  // the time before the sweep.
  size_t a = top, b = top;
  while (a > 0 && y[a - 1] >= y[top] - kFitDepthDb) --a;
  while (b + 1 < n && y[b + 1] >= y[top] - kFitDepthDb) ++b;
  // The model knows the timing of a whole sweep from its start; a trace that
  // is part of one (none the engine measures) is taken point for point.
  // Its reports' size is what the engine saw; their lag what the meter
  // said, or where it said nothing the timing the store lines up with, the
  // whole plausible range folded into the uncertainties below.
  std::optional<TSweepKernel> kernel;
  const int fresh = seen.fresh > 0 ? seen.fresh : kMeterSlots;
  const bool lagKnown = seen.lag >= 0;
  auto timingAt = [&](double lag) { return TMeterTiming{fresh, static_cast<int>(std::lround(lag * fresh))}; };
  if (span.throughMeter && span.firstPoint == 0 && span.sweepPoints == n) {
    if (seen.fresh == kFreshVaried) {
      fit.why = kTimingVaried;
      return fit;
    }
    kernel.emplace(n, timingAt(lagKnown ? std::min(seen.lag, 1.0) : kNominalLag));
    while (a <= b && std::fabs(kernel->HistoryWeight(a)) > kHistoryLimit) ++a;
  }
  if (b < a || b - a + 1 < kFitMinPoints) {
    fit.why = kTooFew;
    return fit;
  }
  // Only now: a few points far apart bend more from one to the next than
  // noise would, and are too few, not noisy.
  const double pointNoise = PointNoiseDb(y);
  if (pointNoise > kNoisyPointsDb) {
    fit.why = *high - *low >= kFewBandPoints ? kNoisy : kTooFew;
    return fit;
  }
  if (SecondPeak(y, top, std::max(10 * std::log10(2.0), 6 * pointNoise))) {
    fit.why = kTwoPeaks;
    return fit;
  }
  fit.throughMeter = kernel.has_value();
  TModel model(y, span, kernel ? &*kernel : nullptr, a, b - a + 1);
  const double fLow = PointFreq(span, a), fHigh = PointFreq(span, b);
  // Start from the crossings, straight between the points that straddle
  // them; the trace's band reads wide, so try narrower ones too.
  auto crossing = [&](size_t out, size_t in) {
    const double u = static_cast<double>(out) + (half - y[out]) / (y[in] - y[out]) * (static_cast<double>(in) - out);
    return FreqAtIndex(span, u, n);
  };
  const double lo = crossing(*low, *low + 1), hi = crossing(*high, *high - 1);
  const double centre = std::sqrt(lo * hi), q0 = centre / std::max(hi - lo, 1e-9 * centre);
  TSolution best;
  for (const double widen : {1.0, 2.0, 4.0}) {
    const TSolution s = Fit(model, {y[top], std::clamp(centre, fLow, fHigh), q0 * widen}, fLow, fHigh);
    if (s.rss < best.rss) best = s;
    if (best.rss <= 1e-4 * static_cast<double>(model.Count())) break;  // within 0.01 dB rms: no other start needed
  }
  const TShape& s = best.shape;
  if (!std::isfinite(best.rss) || !(s.f0 > fLow && s.f0 < fHigh)) {
    fit.why = kNoMatch;
    return fit;
  }

  // Uncertainties: the normal matrix, and the noise of the points, which
  // the meter path makes common to neighbours.
  std::vector<double> r;
  std::vector<Vec3> jac;
  model.Evaluate(s, r, &jac);
  const size_t m = r.size();
  Mat3 a3{};
  for (size_t i = 0; i < m; ++i)
    for (int p = 0; p < 3; ++p)
      for (int q = 0; q < 3; ++q) a3[p][q] += jac[i][p] * jac[i][q];
  Mat3 inv{};
  if (!Invert(a3, inv)) {
    fit.why = kNoMatch;
    return fit;
  }
  const double perPoint = best.rss / static_cast<double>(m - 3);
  // Goodness of fit: the residuals against the noise the points carry. That
  // noise is the meter's, or more where the trace itself shows more (its
  // second differences, which the shape hardly moves on a smooth trace),
  // and the model's own error adds a little. Far above it, the points are
  // not this band-pass, whatever its figures would say.
  const size_t mid = model.First() + m / 2;
  double expected = kModelErrorDb * kModelErrorDb;  // per point, dB squared
  double correlation = 1;                           // 1 + 2 x the sum of the squared correlations
  if (const TSweepKernel* k = model.Kernel()) {
    TCalibration cal;
    cal.SetBasicCalDefaults();
    const double gain = cal.Entry(false, kBasicEntry).Gain;
    const double c0 = k->NoiseCovariance(mid, mid);
    const double c1 = mid + 1 < n ? k->NoiseCovariance(mid, mid + 1) : 0;
    const double c2 = mid + 2 < n ? k->NoiseCovariance(mid, mid + 2) : 0;
    // A second difference of the chain's noise, per count squared of the samples'.
    const double d2 = std::max(6 * c0 - 8 * c1 + 2 * c2, 1e-300);
    const double measured = 6 * pointNoise * pointNoise / (gain * gain * d2);  // counts squared
    expected += gain * gain * std::max(noiseCounts * noiseCounts, measured) * c0;
    for (size_t d = 1; d <= k->NoiseReach() && mid + d < n; ++d) {
      const double rho = k->NoiseCovariance(mid, mid + d) / c0;
      correlation += 2 * rho * rho;
    }
  } else {
    expected += kStoreStepDb * kStoreStepDb / 12 + pointNoise * pointNoise;
  }
  // The mean of chi-square is its degrees of freedom, its spread the root of
  // twice those the correlation leaves independent.
  const double freedom = static_cast<double>(m - 3);
  if (perPoint > expected * (1 + kChiSquareSigmas * std::sqrt(2 * correlation / freedom))) {
    fit.why = kNoMatch;
    return fit;
  }
  Mat3 middle{};
  double noiseVariance = 0;  // of one point, dB squared
  if (const TSweepKernel* k = model.Kernel()) {
    TCalibration cal;
    cal.SetBasicCalDefaults();
    const double g = cal.Entry(false, kBasicEntry).Gain * noiseCounts;
    noiseVariance = g * g * k->NoiseCovariance(model.First(), model.First());
    // Residuals above the meter's noise scale its covariance up.
    const double scale = g * g * std::max(1.0, perPoint / std::max(noiseVariance, 1e-300));
    const size_t reach = k->NoiseReach();
    for (size_t i = 0; i < m; ++i)
      for (size_t j = i >= reach ? i - reach : 0; j < std::min(m, i + reach + 1); ++j) {
        const double c = scale * k->NoiseCovariance(model.First() + i, model.First() + j);
        for (int p = 0; p < 3; ++p)
          for (int q = 0; q < 3; ++q) middle[p][q] += jac[i][p] * c * jac[j][q];
      }
  } else {
    noiseVariance = kStoreStepDb * kStoreStepDb / 12;
    // Points read exactly carry no noise, but need not be this band-pass to
    // the last digit (the Demo scales its dB by the output level, 1.0005
    // Vrms at its default): the model's own error stands in for the noise
    // the goodness test allows, so the figures claim no more than it.
    const double v = std::max({perPoint, noiseVariance, kModelErrorDb * kModelErrorDb});
    for (int p = 0; p < 3; ++p)
      for (int q = 0; q < 3; ++q) middle[p][q] = v * a3[p][q];
  }
  Mat3 cov{};
  for (int p = 0; p < 3; ++p)
    for (int q = 0; q < 3; ++q) {
      double sum = 0;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) sum += inv[p][i] * middle[i][j] * inv[j][q];
      cov[p][q] = sum;
    }
  const double step = ClockHz() / TuningScale;
  fit.ok = true;
  fit.topDb = s.top;
  fit.f0 = s.f0;
  fit.q = s.q;
  fit.bandwidth = s.f0 / s.q;
  fit.f0Error = 2 * std::sqrt(std::max(cov[1][1], 0.0)) + step / s.f0;
  fit.qError = 2 * std::sqrt(std::max(cov[2][2], 0.0));
  fit.topError = 2 * std::sqrt(std::max(cov[0][0], 0.0));
  // BW = f0 / Q: ln BW = ln f0 - ln Q.
  fit.bandwidthError = 2 * std::sqrt(std::max(cov[1][1] + cov[2][2] - 2 * cov[1][2], 0.0)) + step / s.f0;
  fit.residualDb = std::sqrt(best.rss / static_cast<double>(m));
  fit.firstPoint = model.First();
  fit.evaluations = model.Evaluations();
  fit.points = m;
  const bool loose = !(fit.f0Error < kNoisyCentre) || !(fit.qError < kNoisyQ) || !std::isfinite(fit.bandwidthError);
  if (!loose && kernel && !lagKnown) {
    // A meter that does not say its timing: the fit again at each end of
    // the plausible lags and between, from this result (a few passes
    // each), and how far their figures lie from these added to the
    // uncertainties.
    double f0Spread = 0, qSpread = 0, bwSpread = 0;
    for (const double lag : kOtherLags) {
      const TSweepKernel other(n, timingAt(lag));
      TModel m2(y, span, &other, model.First(), m);
      const TShape o = Fit(m2, s, fLow, fHigh).shape;
      f0Spread = std::max(f0Spread, std::fabs(std::log(o.f0 / s.f0)));
      qSpread = std::max(qSpread, std::fabs(std::log(o.q / s.q)));
      bwSpread = std::max(bwSpread, std::fabs(std::log(o.f0 / o.q / (s.f0 / s.q))));
      fit.evaluations += m2.Evaluations();
    }
    fit.f0Error += f0Spread;
    fit.qError += qSpread;
    fit.bandwidthError += bwSpread;
    fit.timingAssumed = true;
  }
  if (loose) {
    // Residuals above the meter's noise are noise only where the band has
    // points enough to bend smoothly; across two or three it is the shape
    // between them.
    const bool noisy = perPoint > 4 * noiseVariance && *high - *low >= kFewBandPoints;
    fit = TResonanceFit{};
    fit.throughMeter = span.throughMeter;
    // A good match that still leaves the figures loose: the points do not
    // pin the resonance down.
    fit.why = noisy ? kNoisy : kTooFew;
  }
  return fit;
}

TResonanceFit FitResonance(const TChArray& data, const TTraceSpan& span, const TMeterSeen& seen) {
  if (!IsCompleteTrace(data)) {
    TResonanceFit fit;
    fit.why = "No complete trace to fit.";
    return fit;
  }
  std::vector<double> y(data.Size());
  for (size_t i = 0; i < y.size(); ++i) y[i] = data.Get(i) / 100000.0;
  return FitResonance(y, span, seen);
}

double FittedLevelDb(const TResonanceFit& fit, double f) { return TShape{fit.topDb, fit.f0, fit.q}.Level(f); }

std::vector<TCurvePoint> FittedCurve(const TResonanceFit& fit, double fLow, double fHigh, size_t count) {
  std::vector<TCurvePoint> curve;
  if (!fit.ok || count < 2 || !(fLow > 0) || !(fHigh > fLow)) return curve;
  curve.reserve(count);
  const double ratio = std::log(fHigh / fLow) / static_cast<double>(count - 1);
  for (size_t i = 0; i < count; ++i) {
    const double f = fLow * std::exp(ratio * static_cast<double>(i));
    curve.push_back({f, FittedLevelDb(fit, f)});
  }
  return curve;
}

}  // namespace selvane
