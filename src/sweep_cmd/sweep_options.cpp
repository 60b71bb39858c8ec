// SPDX-License-Identifier: GPL-3.0-or-later
#include "sweep_cmd/sweep_options.h"

#include <cmath>
#include <functional>

#include "values/number_parse.h"
#include "values/scales.h"

namespace selvane {

namespace {

// Turns the words of the command line into a TSweepOptions, a text to print, or a one-line error.
// One pass from left to right splits off a value given after "=", sets switches at once, and
// fetches and checks the value of the other options through the small parsers here. Rules that
// involve more than one option wait until the pass is over, so options may come in any order. The
// options reach the result only after every check has passed.
constexpr size_t kMaxAtFrequencies = 100;
constexpr int kMaxRepeat = 1000;

constexpr std::string_view kVersionText =
    "selvane-sweep " SELVANE_VERSION
    "\n"
    "Copyright (C) 2026 The Selvane developers\n"
    "License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// The range includes both ends. It is written as a negated "inside" test so that a NaN, for which
// every comparison is false, is refused too.
std::optional<double> Frequency(std::string_view s) {
  const std::optional<double> f = FrequencyTextToHz(s);
  if (!f || !(*f >= kLowestFreq && *f <= kHighestFreq)) return std::nullopt;
  return f;
}

// A fraction is refused, not rounded: 10.5 differs from its floor 10. The range is checked before
// the cast, because converting a double that does not fit an int is undefined; an infinity equals
// its own floor and is stopped by the range.
std::optional<int> Integer(std::string_view s, int lo, int hi) {
  const std::optional<double> v = TextToFloat(s);
  if (!v || *v != std::floor(*v) || *v < lo || *v > hi) return std::nullopt;
  return static_cast<int>(*v);
}

// "A" or "A,B": one value for both ends, or the value at 10 Hz and at 15 MHz.
bool Pair(std::string_view s, double& low, double& high) {
  // Without a comma the first substr takes the whole text and `b` copies `a`, so "0.01" sets both
  // ends. `low` and `high` are written only when both values are finite. The callers' fabs limits
  // rely on that, since a NaN would pass a "greater than" test.
  const size_t comma = s.find(',');
  const std::optional<double> a = TextToFloat(s.substr(0, comma));
  const std::optional<double> b = comma == std::string_view::npos ? a : TextToFloat(s.substr(comma + 1));
  if (!a || !b || !std::isfinite(*a) || !std::isfinite(*b)) return false;
  low = *a;
  high = *b;
  return true;
}

// A word of the command line as a message quotes it: on one line, short.
std::string Printable(std::string_view word) {
  std::string s;
  // The cast matters where char is signed: bytes from 0x80 up would be negative, count as below
  // 0x20 and turn into question marks.
  for (char c : word.substr(0, 40)) s += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
  if (word.size() > 40) s += "...";
  return s;
}

}  // namespace

// The value after a line's last semicolon is the default. These and the ranges are written out by
// hand, so a change to the initialisers in TSweepOptions or TBenchOptions, or to a check in the
// parser, needs the same change here.
std::string SweepUsageText() {
  return "Usage: selvane-sweep [OPTION]... --out TRACE.csv\n"
         "Sweeps the Selgen generator, reads the Selmet meter at every step, writes\n"
         "the trace as a CSV table and prints what was asked for; no window, no display.\n"
         "\n"
         "  --start F        start frequency (10 Hz .. 15 MHz; 470, 5k, 2.2M, 1.5 MHz); 10\n"
         "  --stop F         stop frequency; 15M\n"
         "  --time S         sweep time in whole seconds, 1 .. 100; 10\n"
         "  --level V        output level in Vrms; 1\n"
         "  --probe          the meter reads through its 10:1 probe\n"
         "  --re-output      levels relative to the output level (a through connection reads 0 dB)\n"
         "  --comp REF.csv   take a reference's deviations from its own baseline off each\n"
         "                   point (frequency compensation, as the window's \"Set\")\n"
         "  --limits MASK.csv  check the trace against a mask: frequency, upper, lower limit\n"
         "  --repeat N       N sweeps back to back; the last one counts; 1\n"
         "  --at F,F,...     print the level at these frequencies\n"
         "  --json           print one JSON object instead of lines of text\n"
         "  --out TRACE.csv  the trace table to write (replaced whole, or left as it was)\n"
         "  --bench          measure on the virtual bench instead of instruments, with\n"
         "    --dut NAME       through, demo, rc, rlc or att20; through\n"
         "    --dut-freq F     the RC corner (1k) or the RLC centre (10k)\n"
         "    --q Q            the RLC band-pass's Q; 2\n"
         "    --meter-gain G[,G]    meter gain error, relative, at 10 Hz [and 15 MHz]\n"
         "    --meter-offset D[,D]  meter offset error in dB, at 10 Hz [and 15 MHz]\n"
         "    --noise COUNTS   meter noise, rms counts per sample\n"
         "    --unplug generator@N | meter@N  unplug at point N of the last sweep\n"
         "  -h, --help       show this help and exit\n"
         "      --version    show the version and the license and exit\n"
         "\n"
         "A value may follow its option as the next word or after \"=\" (--out=T.csv);\n"
         "one that starts with \"--\" only after \"=\" (--out=--odd.csv).\n"
         "\n"
         "Exit status: 0 done (and PASS), 1 FAIL against the mask, 2 could not measure,\n"
         "130 interrupted (Ctrl+C), 129 hung up, 143 terminated. `man selvane-sweep`\n"
         "tells more.\n";
}

// An option given twice keeps its last value. The first bad word ends the pass, so one error is
// reported at a time.
TSweepCommandLine ParseSweepCommandLine(const std::vector<std::string_view>& args) {
  TSweepCommandLine r;
  TSweepOptions o;
  bool benchOption = false, haveOut = false;
  auto fail = [&r](const std::string& what) {
    r.options.reset();
    r.error = what;
    return r;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view name = args[i];
    std::optional<std::string_view> inlineValue;
    if (name.substr(0, 2) == "--") {
      // Only the first "=" splits, so "--out=a=b.csv" names the file a=b.csv.
      const size_t eq = name.find('=');
      if (eq != std::string_view::npos) {
        inlineValue = name.substr(eq + 1);
        name = name.substr(0, eq);
      }
    }
    const std::string n(name);
    // Returns at once: no --out is needed and the words after it are not looked at, but a bad word
    // before it has already failed.
    if (n == "-h" || n == "--help") {
      r.out = SweepUsageText();
      return r;
    }
    if (n == "--version") {
      r.out = std::string(kVersionText);
      return r;
    }
    // Switches.
    bool* flag = n == "--probe"       ? &o.probe
                 : n == "--re-output" ? &o.reOutput
                 : n == "--json"      ? &o.json
                 : n == "--bench"     ? &o.bench
                                      : nullptr;
    if (flag) {
      if (inlineValue) return fail(n + " takes no value");
      *flag = true;
      continue;
    }
    // Keep this list in step with the chain below. A name added only here would fall through to
    // the last branch and be read as --unplug.
    static const char* const kValued[] = {
        "--start", "--stop", "--time",     "--level", "--comp",       "--limits",       "--repeat", "--at",
        "--out",   "--dut",  "--dut-freq", "--q",     "--meter-gain", "--meter-offset", "--noise",  "--unplug"};
    bool known = false;
    for (const char* k : kValued) known = known || n == k;
    if (!known) {
      if (name.empty() || name[0] != '-') return fail("unexpected argument \"" + Printable(args[i]) + "\"");
      return fail("unknown option " + Printable(n));
    }
    std::string_view v;
    // An empty value after "=" still counts as given and goes to the option's own check; the next
    // word is not taken in its place.
    if (inlineValue) {
      v = *inlineValue;
    } else {
      // A forgotten value must not take the next option as one: a value that
      // starts with "--" is given as --out=--name.
      if (i + 1 >= args.size() || args[i + 1].substr(0, 2) == "--") return fail(n + " needs a value");
      // Moves past the value so that the loop does not read it as an option. A single dash is
      // accepted, so "--meter-offset -3" works.
      v = args[++i];
    }
    const std::string shown = n + " \"" + Printable(v) + "\"";
    if (n == "--start" || n == "--stop") {
      const std::optional<double> f = Frequency(v);
      if (!f) return fail(shown + ": a frequency from 10 Hz to 15 MHz, in Hz or with k or M (470, 5k, 2.2M)");
      (n == "--start" ? o.startHz : o.stopHz) = *f;
    } else if (n == "--time") {
      const std::optional<int> s = Integer(v, 1, 100);
      if (!s) return fail(shown + ": whole seconds from 1 to 100");
      o.seconds = *s;
    } else if (n == "--level") {
      const std::optional<double> l = TextToFloat(v);
      if (!l || !(*l > 0) || !std::isfinite(*l)) return fail(shown + ": an output level in Vrms above 0");
      o.levelVrms = *l;
    } else if (n == "--comp" || n == "--limits" || n == "--out") {
      // An empty path stands for "not given" in the options, so it cannot be accepted as a name.
      if (v.empty()) return fail(n + " needs a file name");
      (n == "--comp" ? o.compPath : n == "--limits" ? o.limitsPath : o.outPath) = std::string(v);
      haveOut = haveOut || n == "--out";
    } else if (n == "--repeat") {
      const std::optional<int> k = Integer(v, 1, kMaxRepeat);
      if (!k) return fail(shown + ": a number of sweeps from 1 to " + std::to_string(kMaxRepeat));
      o.repeat = *k;
    } else if (n == "--at") {
      // A second --at replaces the first list instead of adding to it.
      o.atHz.clear();
      // Each turn takes the text up to the next comma: "1k,10k" gives 1k, then 10k, where no comma
      // is found and the loop ends.
      for (std::string_view rest = v;;) {
        const size_t comma = rest.find(',');
        const std::optional<double> f = Frequency(rest.substr(0, comma));
        if (!f) return fail(shown + ": frequencies from 10 Hz to 15 MHz between commas (1k,10k)");
        // Tested before the push, so the 100th frequency is accepted and the 101st refused.
        if (o.atHz.size() >= kMaxAtFrequencies)
          return fail(shown + ": at most " + std::to_string(kMaxAtFrequencies) + " frequencies");
        o.atHz.push_back(*f);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
      }
    } else {
      // Only noted here, since --bench may still follow.
      benchOption = true;
      TBenchOptions& b = o.benchOptions;
      if (n == "--dut") {
        if (v != "through" && v != "demo" && v != "rc" && v != "rlc" && v != "att20")
          return fail(shown + ": one of through, demo, rc, rlc, att20");
        b.device = std::string(v);
      } else if (n == "--dut-freq") {
        const std::optional<double> f = Frequency(v);
        if (!f) return fail(shown + ": a frequency from 10 Hz to 15 MHz");
        b.deviceHz = *f;
      } else if (n == "--q") {
        const std::optional<double> q = TextToFloat(v);
        if (!q || !(*q >= 0.1 && *q <= 1000)) return fail(shown + ": a Q from 0.1 to 1000");
        b.q = *q;
      } else if (n == "--meter-gain") {
        // Pair has already written into `b` when a limit fails; that does no harm, because a
        // failure returns without `o`.
        if (!Pair(v, b.gainErrorLow, b.gainErrorHigh) || std::fabs(b.gainErrorLow) > 0.5 ||
            std::fabs(b.gainErrorHigh) > 0.5)
          return fail(shown + ": a relative error from -0.5 to 0.5, or two between a comma");
      } else if (n == "--meter-offset") {
        if (!Pair(v, b.offsetErrorLowDb, b.offsetErrorHighDb) || std::fabs(b.offsetErrorLowDb) > 20 ||
            std::fabs(b.offsetErrorHighDb) > 20)
          return fail(shown + ": an offset from -20 dB to 20 dB, or two between a comma");
      } else if (n == "--noise") {
        const std::optional<double> c = TextToFloat(v);
        if (!c || !(*c >= 0 && *c <= 1000)) return fail(shown + ": rms counts from 0 to 1000");
        b.noiseCounts = *c;
      } else {  // --unplug
        const size_t at = v.find('@');
        const std::string_view which = v.substr(0, at);
        // "meter@120" gives "meter" and 120. A missing "@" needs its own case: npos + 1 wraps to
        // 0, and the whole word would be parsed as the point.
        const std::optional<int> point = at == std::string_view::npos ? std::nullopt
                                                                      : Integer(v.substr(at + 1), 0, 2000);
        if ((which != "generator" && which != "meter") || !point)
          return fail(shown + ": generator@POINT or meter@POINT, POINT from 0 to 2000");
        b.unplug = std::string(which);
        b.unplugAtPoint = *point;
      }
    }
  }
  if (benchOption && !o.bench) return fail("the virtual bench's options need --bench");
  if (!haveOut) return fail("--out TRACE.csv is missing");
  // Defaults count as well: "--start 15M" alone fails, because the stop frequency is already 15
  // MHz. Equal ends are refused.
  if (!(o.startHz < o.stopHz)) return fail("the start frequency must lie below the stop frequency");
  r.options = o;
  return r;
}

}  // namespace selvane
