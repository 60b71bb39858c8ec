// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/trace_metadata.h"

#include <cmath>

#include <charconv>

#include "values/value_texts.h"

namespace selvane {

namespace {

// The generator's frequency as the table's rows write it: enough digits to
// come back as the same double.
std::string HzText(double f) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::fixed);
  return std::string(buf, r.ec == std::errc() ? r.ptr : buf) + " Hz";
}

// Each value on its one line: a control character (a newline in a file
// name) shown as "?", so the table reads back.
void Line(std::string& out, const char* name, const std::string& value) {
  out += "# ";
  out += name;
  out += ": ";
  for (const char c : value) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
  out += "\r\n";
}

}  // namespace

std::string TraceMetadataText(const TTraceMetadata& m) {
  std::string out;
  Line(out, "Date", m.date);
  Line(out, "Program", m.program);
  Line(out, "Start", HzText(m.startHz));
  Line(out, "Stop", HzText(m.stopHz));
  Line(out, "Sweep time", std::to_string(m.sweepSeconds) + " s");
  Line(out, "Points", std::to_string(m.points));
  // The output law's own resolution: one level code is about 7 mV.
  Line(out, "Output level", std::isfinite(m.outputVrms) ? Fixed(m.outputVrms, 5, 3) + " Vrms" : "unknown");
  Line(out, "Probe", m.probe ? "10:1" : "off");
  Line(out, "Compensation", m.compensation);
  Line(out, "Calibration", m.calibration);
  Line(out, "Level reference", m.levelReference);
  return out;
}

std::string UtcDateText(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
  return buf;
}

}  // namespace selvane
