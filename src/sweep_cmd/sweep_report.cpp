#include "sweep_cmd/sweep_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "graph/peak_text.h"
#include "values/value_texts.h"

namespace selvane {

namespace {

// Levels to 0.01 dB: a meter count is about 0.04 dB.
std::string Db(double d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", d);
  return buf;
}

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

std::string Str(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
      out += buf;
    } else {
      out += c;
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

const char* Result(const TSweepReport& r) {
  if (!r.mask) return "done";
  return r.mask->Pass() ? "PASS" : "FAIL";
}

}  // namespace

std::string SweepReportText(const TSweepReport& r) {
  std::string out;
  if (r.peak.found) {
    out += "Peak " + Db(r.peakDb) + " " + r.levelReference + " at " + FreqToText(1, r.peak.maxFreq) + "\n";
    out += PeakText(r.peak) + "\n";
    const std::string note = PeakNote(r.peak);
    if (!note.empty()) out += note + "\n";
  }
  for (const TSweepReport::TAt& a : r.at)
    out += "At " + FreqToText(1, a.hz) + ": " + (a.db ? Db(*a.db) + " " + r.levelReference : "outside the sweep") + "\n";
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
    j += ",\"bw_hz\":" + (p.bandwidth ? Figure(*p.bandwidth, u.bandwidth) : "null");
    j += ",\"q\":" + (p.q ? Figure(*p.q, u.q) : "null");
    // Too few points across the band: the bandwidth reads wide, Q low.
    j += std::string(",\"trusted\":") + (PeakTrusted(p) ? "true" : "false");
    j += ",\"low_3db_hz\":" + (p.lowFreq ? Num(*p.lowFreq, kCrossingDigits) : "null");
    j += ",\"high_3db_hz\":" + (p.highFreq ? Num(*p.highFreq, kCrossingDigits) : "null");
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
    j += ",\"points_outside\":" + std::to_string(r.mask->outside) + "}";
  }
  j += ",\"result\":" + Str(Result(r)) + "}\n";
  return j;
}

}  // namespace selvane
