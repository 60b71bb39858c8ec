// SPDX-License-Identifier: GPL-3.0-or-later
#include "sweep_cmd/sweep_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fit/fit_text.h"
#include "graph/peak_text.h"
#include "values/value_texts.h"

namespace selvane {

namespace {

// Levels to 0.01 dB: a meter count is about 0.04 dB.
std::string Db(double d) { return DbHundredths(d); }

// A number with `digits` significant digits, as JSON writes it: never an
// exponent for the frequencies and levels of a sweep.
std::string Num(double v, int digits) {
  if (!std::isfinite(v)) return "null";
  const int e = v == 0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(v))));
  // Above `digits` whole digits the rest are zeros, not an exponent.
  if (e + 1 > digits) {
    const double place = std::pow(10.0, e + 1 - digits);
    v = std::round(v / place) * place;
  }
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.*g", std::max(digits, e + 1), v);
  return buf;
}

// The length of the well-formed UTF-8 sequence at s[i] (overlong forms,
// surrogates and code points above U+10FFFF refused), or 0.
size_t Utf8Length(const std::string& s, size_t i) {
  const auto at = [&s](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = at(i);
  const size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((at(i + k) & 0xC0) != 0x80) return 0;
  const unsigned char c1 = at(i + 1);
  if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F) || (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 > 0x8F))
    return 0;
  return n;
}

// A JSON string: a byte that is no part of well-formed UTF-8 (a file name
// in another encoding) becomes U+FFFD, so the object always parses.
std::string Str(const std::string& s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += s[i];
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
      out += buf;
    } else if (c < 0x80) {
      out += s[i];
    } else if (const size_t n = Utf8Length(s, i); n > 0) {
      out.append(s, i, n);
      i += n - 1;
    } else {
      out += "\\ufffd";
    }
  }
  return out + "\"";
}

std::string OptStr(const std::string& s) { return s.empty() ? "null" : Str(s); }

// Generator frequencies: enough digits for the tuning step (0.19 Hz); the
// crossings, interpolated between points, to 4 digits.
constexpr int kHzDigits = 10, kCrossingDigits = 4;

// A figure of Peak with its last digit where its uncertainty (relative) says.
std::string Figure(double x, double relative) {
  if (!(relative > 0) || !std::isfinite(relative)) return Num(x, kCrossingDigits);
  return DigitsText(x, relative * x);
}

// A bound rounded outward to two significant digits, as the readout line
// shows it: up for an upper bound, down for a lower one.
std::string Bound(double x, bool up) {
  if (!(x > 0) || !std::isfinite(x)) return "null";
  return Num(OutwardBound(x, up), 2);
}

// The fitted resonance: each figure with the digits its uncertainty allows
// and the uncertainty itself (twice the standard deviation) as Peak shows
// it, rounded up to the percentage's one digit; the top in hundredths of a
// dB, with its uncertainty rounded up to them.
std::string FitJson(const TResonanceFit& f) {
  if (!f.ok) return "null";
  auto pair = [](const char* name, const char* unc, double x, double relative) {
    const double shown = ShownAbsolute(x, relative);
    return std::string("\"") + name + "\":" + DigitsText(x, shown) + ",\"" + unc + "\":" + Num(shown, 1);
  };
  const double topError = std::ceil(std::max(f.topError, 1e-9) * 100 - 1e-6) / 100;
  return "{" + pair("f0_hz", "f0_uncertainty_hz", f.f0, f.f0Error) + "," +
         pair("bw_hz", "bw_uncertainty_hz", f.bandwidth, f.bandwidthError) + "," +
         pair("q", "q_uncertainty", f.q, f.qError) + ",\"top_db\":" + Db(f.topDb) +
         ",\"top_uncertainty_db\":" + Db(topError) + ",\"points\":" + std::to_string(f.points) +
         ",\"timing_assumed\":" + (f.timingAssumed ? "true" : "false") + "}";
}

const char* Result(const TSweepReport& r) {
  if (!r.mask) return "done";
  return r.mask->Pass() ? "PASS" : "FAIL";
}

}  // namespace

std::string SweepReportText(const TSweepReport& r) {
  std::string out;
  if (r.peak.found) {
    out += "Peak " + Db(r.peakDb) + " " + r.levelReference + " at " + FreqToText(1, r.peak.maxFreq) + "\n";
    const TPeakLines lines = PeakLines(r.peak, r.fit);
    for (const std::string* line : {&lines.fit, &lines.text, &lines.note})
      if (!line->empty()) out += *line + "\n";
  }
  for (const TSweepReport::TAt& a : r.at)
    out += "At " + FreqToText(1, a.hz) + ": " + (a.db ? Db(*a.db) + " " + r.levelReference : "outside the sweep") +
           "\n";
  if (r.mask) out += MaskVerdictText(*r.mask) + "\n";
  return out;
}

std::string SweepReportJson(const TSweepReport& r) {
  const TSweepOptions& o = r.options;
  std::string j = "{\"settings\":{";
  j += "\"start_hz\":" + Num(r.startHz, kHzDigits);
  j += ",\"stop_hz\":" + Num(r.stopHz, kHzDigits);
  j += ",\"sweep_time_s\":" + std::to_string(o.seconds);
  j += ",\"points\":" + std::to_string(r.points);
  j += ",\"output_vrms\":" + Num(r.outputVrms, 4);
  j += std::string(",\"probe\":") + (o.probe ? "true" : "false");
  j += ",\"level_reference\":" + Str(r.levelReference);
  j += ",\"compensation\":" + OptStr(o.compPath);
  j += ",\"limits\":" + OptStr(o.limitsPath);
  j += ",\"repeat\":" + std::to_string(o.repeat);
  j += std::string(",\"bench\":") + (o.bench ? "true" : "false");
  j += ",\"out\":" + Str(o.outPath);
  j += "},\"peak\":";
  if (!r.peak.found) {
    j += "null";
  } else {
    const TPeakResult& p = r.peak;
    j += "{\"max_db\":" + Db(r.peakDb) + ",\"max_hz\":" + Num(p.maxFreq, kHzDigits);
    const TPeakUncertainty u = PeakUncertainty(p);
    j += ",\"f0_hz\":" + (p.centreFreq ? Figure(*p.centreFreq, u.centre) : "null");
    // Too few points across the band: through the meter the bandwidth reads
    // wide and Q low, so only bounds are known; elsewhere (the Demo) not even
    // those, as the readout line says.
    const bool trusted = PeakTrusted(p), bounded = !trusted && p.throughMeter;
    j += ",\"bw_hz\":" + (p.bandwidth && trusted ? Figure(*p.bandwidth, u.bandwidth) : "null");
    j += ",\"q\":" + (p.q && trusted ? Figure(*p.q, u.q) : "null");
    j += ",\"bw_hz_below\":" + (p.bandwidth && bounded ? Bound(*p.bandwidth, true) : "null");
    j += ",\"q_above\":" + (p.q && bounded ? Bound(*p.q, false) : "null");
    j += std::string(",\"trusted\":") + (trusted ? "true" : "false");
    // The crossings with the digits they support; on a band of too few points
    // they lie outside the true ones by an unknown amount, as the bandwidth.
    const bool crossings = trusted || !p.centreFreq;
    j += ",\"low_3db_hz\":" + (p.lowFreq && crossings ? Figure(*p.lowFreq, u.low) : "null");
    j += ",\"high_3db_hz\":" + (p.highFreq && crossings ? Figure(*p.highFreq, u.high) : "null");
    j += ",\"fit\":" + FitJson(r.fit);
    j += ",\"fit_note\":" + (r.fit.ok ? "null" : OptStr(r.fit.why));
    j += "}";
  }
  j += ",\"at\":[";
  for (size_t i = 0; i < r.at.size(); ++i) {
    if (i) j += ",";
    j += "{\"hz\":" + Num(r.at[i].hz, kHzDigits) + ",\"db\":" + (r.at[i].db ? Db(*r.at[i].db) : "null") + "}";
  }
  j += "],\"mask\":";
  if (!r.mask) {
    j += "null";
  } else {
    j += "{\"result\":" + Str(r.mask->Pass() ? "PASS" : "FAIL");
    j += ",\"worst_margin_db\":" + Db(r.mask->worstMarginDb);
    j += ",\"worst_hz\":" + Num(r.mask->worstFreq, kHzDigits);
    j += ",\"points_checked\":" + std::to_string(r.mask->checked);
    j += ",\"points_total\":" + std::to_string(r.mask->points);
    j += ",\"points_outside\":" + std::to_string(r.mask->outside) + "}";
  }
  j += ",\"result\":" + Str(Result(r)) + "}\n";
  return j;
}

}  // namespace selvane
