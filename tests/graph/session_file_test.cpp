// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/session_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "graph/ch_buffer.h"
#include "graph/picture_files.h"

namespace selvane {
namespace {

// Builds one fully populated session in memory and drives it through the writer and the reader,
// first as text and then through real files. The round-trip tests compare the parsed session with
// the one written, while the refusal tests edit or cut the written text and compare the whole
// error message, line number included. Most tests start from FullSession, and several search its
// text for exact lines, so its values and those search strings have to change together. The disk
// tests share one path per test, which has to be cleared between cases.
TSessionTrace Trace(double start, double stop, size_t sweepPoints, size_t first, std::vector<int32_t> levels) {
  return {{start, stop, sweepPoints, first, true}, std::move(levels)};
}

// Every field away from its default, with the values that a text form loses
// most easily: doubles without a short decimal form, a negative zero, the
// extremes of the level units and the empty point.
TSession FullSession() {
  // The values also have to form a session the reader accepts: start below stop, at most one
  // reference subtracted, and a compensation as long as the live trace.
  TSession s;
  // The addend moves 0.1 up by two representable steps, so the text reads 0.10000000000000003. A
  // writer that rounds to fewer digits would give back plain 0.1.
  s.startPos = 0.1 + 1e-17 * 3;
  // The largest double below 1, written as 0.9999999999999999. It stays inside the 0 to 1 range,
  // yet rounding it would turn it into 1.
  s.stopPos = std::nextafter(1.0, 0.0);
  s.generatorPos = 1.0 / 3;
  s.rangeLocked = true;
  s.sweepSeconds = 100;
  s.sweepMode = TSweepMode::Single;
  s.levelCode = 255;
  s.probe = true;
  s.readoutDbv = true;
  s.levelReference = TLevelReference::ReOutput;
  // Levels count in steps of 0.00001 dB, so this is written as 1.23457 and the bottom below as
  // -10000, the lowest level the reader takes for the view.
  s.levelTop = 123457;
  s.levelBottom = -1000000000;
  s.freqFitZoom = true;
  s.levelFitZoom = true;
  s.verticalCursors = true;
  s.horizontalCursors = true;
  s.cursorPos[0] = -0.0;
  // The smallest positive double, which a reader that flushes tiny values to zero would lose.
  s.cursorPos[1] = 5e-324;
  s.cursorPos[2] = 2.0 / 3;
  s.cursorPos[3] = 1;
  s.compensationOn = true;
  const std::vector<int32_t> extremes = {std::numeric_limits<int32_t>::min(),
                                         std::numeric_limits<int32_t>::max(),
                                         kEmptyPoint,
                                         -1,
                                         0,
                                         1,
                                         -99999,
                                         100000,
                                         -100001,
                                         3000000};
  // The sweep length is taken from the list and the first point is 0 because a live trace has to
  // hold its whole sweep. The 17 is the trace's own level code, kept different from the 255 in the
  // settings so that mixing up the two shows.
  s.live = TSessionLive{Trace(0.1 + 1e-17 * 3, std::nextafter(1.0, 0.0), extremes.size(), 0, extremes), 17, true};
  // The same ten values reversed: the length has to match the live trace, and the other order
  // reveals a reader that puts one list in place of the other.
  s.compensation = std::vector<int32_t>(extremes.rbegin(), extremes.rend());
  // Three levels at points 7 to 9 of a 2001-point sweep, so a partial trace is covered too. The
  // path has a blank and a letter outside ASCII to test how file names are written.
  s.overlay = TSessionOverlay{Trace(0.25, 0.75, 2001, 7, {-5, 6, kEmptyPoint}), false, "/tmp/a b/ü.csv"};
  // Fills the list to its limit, with colour, visibility, span and levels varying by index so that
  // swapped references compare unequal. The first point cycles through 0, 1 and 2 and stays within
  // the sweep: for i = 2, points 2 to 4 of 7.
  for (int i = 0; i < static_cast<int>(kMaxSessionReferences); ++i)
    s.references.push_back({"Reference " + std::to_string(i) + ", 25 Dec 14:03",
                            static_cast<TColor>(0x010203 * (i + 1) + 0xA00000 * (i & 1)), i % 2 == 0, false,
                            kEmptyPoint, Trace(i / 10.0, 0.95, 5 + i, static_cast<size_t>(i % 3), {i, -i, 42})});
  // Only one reference may be subtracted at a time, so the mark is set on a single one after the
  // loop.
  s.references[4].difference = true;
  s.overlay->outputLevel = -221849;
  // Gives references 0, 3 and 6 a known output level (7, -2999993 and -5999993) and leaves the
  // others unknown, so both written forms occur.
  for (int i = 0; i < 8; i += 3) s.references[i].outputLevel = -1000000 * i + 7;
  return s;
}

// Compares the stored bytes, which tells apart values that == treats as equal.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(SessionFile, EveryFieldComesBackBitForBit) {
  const TSession s = FullSession();
  const std::string text = SessionText(s, "Selvane 1.0, 2026-12-25 14:03:07 UTC");
  // The note passed to the writer becomes a comment line directly below the version line, and the
  // reader has to pass over it.
  ASSERT_EQ(text.rfind("Selvane session 1.0\r\n# Selvane 1.0, 2026-12-25 14:03:07 UTC\r\n", 0), 0u);
  const TSessionRead r = ParseSession(text);
  ASSERT_EQ(r.error, "");
  EXPECT_TRUE(r.session == s);
  // == on doubles does not tell -0 from 0.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(SameBits(r.session.cursorPos[i], s.cursorPos[i])) << i;
  EXPECT_TRUE(SameBits(r.session.startPos, s.startPos));
  EXPECT_EQ(r.session.live->trace.levels, s.live->trace.levels);
  EXPECT_EQ(r.session.references.size(), kMaxSessionReferences);
  EXPECT_EQ(SessionText(r.session, "Selvane 1.0, 2026-12-25 14:03:07 UTC"), text) << "written again, the same file";

  // Each field on its own, so a field the writer or reader drops is named.
  struct Case {
    const char* name;
    std::function<void(TSession&)> change;
  };
  // Each change has to leave a session the reader accepts, so fields that depend on each other
  // change together. Removing the offsets, for example, also switches compensation off, because
  // "on" without that section is refused. The awkward names hold line breaks, outer blanks and a
  // literal \x41, which must come back as four characters and not as the letter A.
  const Case cases[] = {
      {"range",
       [](TSession& x) {
         x.startPos = 0.5;
         x.stopPos = 0.625;
       }},
      {"generator", [](TSession& x) { x.generatorPos = 0.7; }},
      {"lock", [](TSession& x) { x.rangeLocked = false; }},
      {"sweep time", [](TSession& x) { x.sweepSeconds = 1; }},
      {"mode none", [](TSession& x) { x.sweepMode = TSweepMode::None; }},
      {"mode auto", [](TSession& x) { x.sweepMode = TSweepMode::Auto; }},
      {"level", [](TSession& x) { x.levelCode = 0; }},
      {"probe", [](TSession& x) { x.probe = false; }},
      {"readout", [](TSession& x) { x.readoutDbv = false; }},
      {"level reference", [](TSession& x) { x.levelReference = TLevelReference::ReOneVolt; }},
      {"view",
       [](TSession& x) {
         // 1000000000 is 10000 dB, the highest level allowed for the view, so this also checks
         // that the limit itself is accepted.
         x.levelTop = 1000000000;
         x.levelBottom = -1;
       }},
      {"fit marks",
       [](TSession& x) {
         x.freqFitZoom = false;
         x.levelFitZoom = false;
       }},
      {"cursor buttons",
       [](TSession& x) {
         x.verticalCursors = false;
         x.horizontalCursors = false;
       }},
      {"cursor place", [](TSession& x) { x.cursorPos[2] = 0.125; }},
      {"compensation off", [](TSession& x) { x.compensationOn = false; }},
      {"no compensation",
       [](TSession& x) {
         x.compensationOn = false;
         x.compensation.reset();
       }},
      {"live conditions",
       [](TSession& x) {
         x.live->levelCode = 0;
         x.live->probe = false;
       }},
      {"live from the Demo", [](TSession& x) { x.live->trace.span.throughMeter = false; }},
      {"nothing but settings",
       [](TSession& x) {
         x.compensationOn = false;
         x.compensation.reset();
         x.live.reset();
         x.overlay.reset();
         x.references.clear();
       }},
      {"overlay shown, of the live trace",
       [](TSession& x) {
         x.overlay->visible = true;
         x.overlay->file.clear();
       }},
      {"names that are no plain line",
       [](TSession& x) {
         x.references[1].name = " two\nlines\r\tand a \\ ";
         x.overlay->file = "/tmp/\x01\x7f x\\x41";
       }},
      {"a name of blanks", [](TSession& x) { x.references[2].name = "   "; }},
      {"reference colour", [](TSession& x) { x.references[3].color = 0xFFFFFF; }},
      {"reference hidden", [](TSession& x) { x.references[0].visible = false; }},
      {"another reference subtracted",
       [](TSession& x) {
         // The mark moves from reference 4 to 7 instead of being added, since two subtracted
         // references are refused.
         x.references[4].difference = false;
         x.references[7].difference = true;
       }},
      {"difference view off", [](TSession& x) { x.references[4].difference = false; }},
      {"output levels not known",
       [](TSession& x) {
         x.overlay->outputLevel = kEmptyPoint;
         x.references[3].outputLevel = kEmptyPoint;
       }},
      {"an output level known", [](TSession& x) { x.references[1].outputLevel = 0; }},
      {"reference span",
       [](TSession& x) {
         // Three levels from point 2 of a 5-point sweep end exactly at its end (2 + 3 = 5), the
         // last position that is still valid.
         x.references[5].trace.span.firstPoint = 2;
         x.references[5].trace.span.sweepPoints = 5;
       }},
  };
  for (const Case& c : cases) {
    TSession changed = FullSession();
    c.change(changed);
    // Guards the case itself: a change that sets a value the session already has, or a field that
    // == ignores, would let the round trip pass without testing anything.
    ASSERT_FALSE(changed == s) << c.name;
    const TSessionRead back = ParseSession(SessionText(changed));
    EXPECT_EQ(back.error, "") << c.name;
    EXPECT_TRUE(back.session == changed) << c.name;
  }
}

// A file of a later 1.x version: what this version knows is read, the rest
// (keys, sections, their lines) passed over.
TEST(SessionFile, ALaterMinorVersionOpensWithWhatItAdded) {
  const TSession s = FullSession();
  std::string text = SessionText(s);
  text.replace(0, std::string("Selvane session 1.0").size(), "Selvane session 1.7");
  // Inserts after the first match. A failed ASSERT in here leaves just the lambda, so the test
  // goes on, already marked as failed.
  auto insertAfter = [&text](const std::string& at, const std::string& what) {
    const size_t p = text.find(at);
    ASSERT_NE(p, std::string::npos) << at;
    text.insert(p + at.size(), what);
  };
  insertAfter("[settings]\r\n", "theme = dark\r\n");
  insertAfter("[live]\r\n", "colour_of_the_day = #123456\r\n");
  insertAfter("[overlay]\r\n", "  # a note\r\n\r\n");
  // Goes in before the closing "end" line: first an unknown section whose lines are not all "name
  // = value", then a known section with an unknown key after its points. The reader has to find
  // its place again after both.
  text.insert(
      text.rfind("\r\nend\r\n"),
      "\r\n[mask]\r\nfile = m.csv\r\npoints = 2\r\n1,2,3\r\n4\r\n"
      "[reference]\r\nname = late\r\ncolor = #000000\r\nvisible = on\r\ndifference = off\r\noutput_dbv = unknown\r\nstart = 0\r\nstop = 1\r\n"
      "sweep_points = 2\r\nfirst_point = 0\r\nthrough_meter = off\r\npoints = 2\r\nempty\r\n1.5\r\nlabel = kept aside\r\n");
  // The ninth reference is one too many, so one of the eight goes.
  const size_t first = text.find("[reference]");
  // Erases from the first section header up to the second, which takes out exactly the first
  // reference. The expected session drops the same one.
  text.erase(first, text.find("[reference]", first + 1) - first);
  const TSessionRead r = ParseSession(text);
  ASSERT_EQ(r.error, "");
  TSession want = s;
  want.references.erase(want.references.begin());
  // The two point lines "empty" and "1.5" become kEmptyPoint and 150000, and "unknown" becomes an
  // output level of kEmptyPoint.
  want.references.push_back({"late", 0, true, false, kEmptyPoint, {{0, 1, 2, 0, false}, {kEmptyPoint, 150000}}});
  EXPECT_TRUE(r.session == want);
}

// The line a text holds `needle` on, counted from 1.
size_t LineOf(const std::string& text, const std::string& needle) {
  const size_t at = text.find(needle);
  EXPECT_NE(at, std::string::npos) << needle;
  size_t line = 1;
  // The second bound keeps the loop inside the text when the needle is absent and the position is
  // npos. A needle that begins with a line break counts as being on the line which that break
  // ends.
  for (size_t i = 0; i < at && i < text.size(); ++i) line += text[i] == '\n';
  return line;
}

TEST(SessionFile, BadInputIsRefusedWithItsLineAndNothingKept) {
  TSession base = FullSession();
  // With two references left, the mark on reference 4 is gone, so it is set again on the second.
  // The table relies on this layout: turning on the first "difference = off" makes the second
  // reference the one too many.
  base.references.resize(2);
  base.references[1].difference = true;
  const std::string good = SessionText(base);
  // The unchanged text has to open, otherwise an error below could come from the base session and
  // not from the edit.
  ASSERT_EQ(ParseSession(good).error, "");
  struct Case {
    const char* name;
    std::string from, to;  // replaced in the good text ("" from: appended)
    std::string lineOf;    // the text whose line the error names, in the changed text
    std::string says;      // after "Line N: "
  };
  const std::string live = "[live]\r\n";
  // Each edit replaces the first match and should break one rule. Renaming the compensation
  // section, for instance, makes it an unknown section that is passed over, so the fault is
  // reported at "compensation = on". In the overlay case, 1999 + 3 = 2002 runs past the 2001
  // points of the sweep. The level 21474.83648 is 2147483648 units, one more than a 32-bit level
  // holds.
  const Case cases[] = {
      {"a newer major version", "Selvane session 1.0", "Selvane session 2.3", "Selvane session 2.3",
       "the session was written in format 2.3 by a newer Selvane; this version opens format 1 sessions."},
      {"not a session", "Selvane session 1.0", "Frequency (Hz),Live (dB)", "Frequency",
       "not a Selvane session (the first line must be \"Selvane session 1.0\")."},
      {"a version without its minor number", "Selvane session 1.0", "Selvane session 1", "Selvane session 1",
       "not a Selvane session (the first line must be \"Selvane session 1.0\")."},
      {"a setting out of range", "sweep_time = 100", "sweep_time = 500", "sweep_time = 500",
       "\"sweep_time = 500\" is not a whole number from 1 to 100."},
      {"a position that is no number", "generator = 0.3333333333333333", "generator = 1/3", "generator = 1/3",
       "\"generator = 1/3\" is not a number from 0 to 1."},
      {"a position beyond the axis", "generator = 0.3333333333333333", "generator = 1.5", "generator = 1.5",
       "\"generator = 1.5\" is not a number from 0 to 1."},
      {"not a number either", "cursor_3 = 0.6666666666666666", "cursor_3 = nan", "cursor_3 = nan",
       "\"cursor_3 = nan\" is not a number from 0 to 1."},
      {"an unknown choice", "sweep_mode = single", "sweep_mode = twice", "sweep_mode = twice",
       "\"sweep_mode = twice\": expected \"none\", \"auto\" or \"single\"."},
      {"a setting missing", "probe = on\r\nreadout", "readout", "[settings]", "[settings] has no \"probe\"."},
      {"a key given twice", "lock = on\r\n", "lock = on\r\nlock = off\r\n", "lock = off",
       "\"lock\" is given twice in [settings] (first on line 7)."},
      {"a line that is no key", "lock = on\r\n", "lock on\r\n", "lock on",
       "\"lock on\" is not \"name = value\" (in [settings])."},
      {"the range upside down", "stop = 0.9999999999999999", "stop = 0.05", "stop = 0.05",
       "the stop lies below the start."},
      {"the view upside down", "level_top = 1.23457", "level_top = -20000", "level_top",
       "\"level_top = -20000\" is not a level from -10000 to 10000 dB."},
      {"the view's ends swapped", "level_top = 1.23457", "level_top = -10000.00001", "level_top",
       "\"level_top = -10000.00001\" is not a level from -10000 to 10000 dB."},
      {"a level that is no number", "\r\n-0.00001\r\n0.00000\r\n", "\r\n-0.00001\r\nzero\r\n", "zero",
       "\"zero\" is not a level in dB or \"empty\" (point 5 of [live])."},
      {"a level beyond the units", "\r\n-0.00001\r\n0.00000\r\n", "\r\n-0.00001\r\n21474.83648\r\n", "\r\n21474.83648",
       "\"21474.83648\" is not a level in dB or \"empty\" (point 5 of [live])."},
      {"points cut short by the next section", "30.00000\r\n\r\n[compensation]", "\r\n[compensation]", "[compensation]",
       "the points of [live] end after 9 of 10."},
      {"a file cut short in its points", "\r\nend\r\n",
       "\r\n[reference]\r\nname = x\r\ncolor = #000000\r\nvisible = on\r\ndifference = off\r\noutput_dbv = unknown\r\nstart = 0\r\nstop = 1\r\n"
       "sweep_points = 2\r\nfirst_point = 0\r\nthrough_meter = off\r\npoints = 2\r\n1\r\n",
       "", "the points of [reference] end after 1 of 2."},
      {"too many points", "\r\npoints = 10", "\r\npoints = 200001", "\r\npoints = 200001",
       "\"points = 200001\" is not a number of points from 2 to 200000."},
      {"a compensation of another length", "[compensation]\r\npoints = 10\r\n30.00000",
       "[compensation]\r\npoints = 9\r\n", "points = 9", "[compensation] holds 9 points, [live] 10."},
      {"compensation on without its offsets", "[compensation]", "[compensation-of-a-later-version]",
       "compensation = on", "\"compensation = on\" needs a [compensation] section."},
      {"a live trace that is not its whole sweep",
       live + "start = 0.10000000000000003\r\nstop = 0.9999999999999999\r\nsweep_points = 10\r\nfirst_point = 0",
       live + "start = 0.10000000000000003\r\nstop = 0.9999999999999999\r\nsweep_points = 11\r\nfirst_point = 0",
       "points = 10", "[live] must hold every point of its sweep, from the first."},
      {"a trace beyond its sweep", "sweep_points = 2001\r\nfirst_point = 7",
       "sweep_points = 2001\r\nfirst_point = 1999", "points = 3",
       "[overlay] holds points beyond the end of its sweep (1999 + 3 > 2001)."},
      {"a trace that stops below its start", "start = 0.25\r\nstop = 0.75", "start = 0.75\r\nstop = 0.25",
       "stop = 0.25", "[overlay] stops below its start."},
      {"a span key missing", "first_point = 7\r\n", "", "[overlay]", "[overlay] has no \"first_point\"."},
      {"a second live trace", "[compensation]", "[live]\r\n[compensation]", "[live]\r\n[compensation]",
       "a second [live] (the first is on line 26)."},
      {"a bad colour", "color = #030201", "color = purple", "color = purple",
       "\"color = purple\" is not a colour \"#rrggbb\"."},
      {"a backslash that starts no character", "name = Reference 1, 25 Dec 14:03", "name = R\\1", "R\\1",
       "\"name = R\\1\": a \"\\\" must start \"\\xHH\"."},
      {"a character cut short", "name = Reference 1, 25 Dec 14:03", "name = R\\x4", "R\\x4",
       "\"name = R\\x4\": a \"\\\" must start \"\\xHH\"."},
      {"two references subtracted", "difference = off", "difference = on",
       "difference = on\r\noutput_dbv = unknown\r\nstart = 0.1",
       "the difference view subtracts one reference, not two."},
      {"an output level that is no level", "output_dbv = -2.21849", "output_dbv = loud", "output_dbv = loud",
       "\"output_dbv = loud\" is not a level from -10000 to 10000 dB."},
      {"a short colour", "color = #030201", "color = #0302", "color = #0302",
       "\"color = #0302\" is not a colour \"#rrggbb\"."},
      {"a section name not closed", "[overlay]", "[overlay", "[overlay",
       "\"[overlay\" is no section name (\"[name]\")."},
      {"no settings", "[settings]", "[old-settings]", "", "the session has no [settings]."},
      {"a file cut short at a section's end", "\r\nend\r\n", "\r\n", "",
       "the session is cut short (it has no \"end\" line)."},
      {"a file cut short in its last number", "0.00042\r\n\r\nend\r\n", "0.0004", "",
       "the session is cut short (it has no \"end\" line)."},
      {"points cut short by the end", "\r\n0.00042\r\n\r\nend", "\r\nend", "\r\nend",
       "the points of [reference] end after 2 of 3."},
      {"lines after the end", "", "[reference]\r\n", "", "\"[reference]\" follows the \"end\" line."},
  };
  for (const Case& c : cases) {
    std::string text = good;
    if (c.from.empty()) {
      text += c.to;
    } else {
      const size_t at = text.find(c.from);
      // Stops when the written form has changed and the search string no longer occurs, since the
      // case would then test unchanged text.
      ASSERT_NE(at, std::string::npos) << c.name;
      text.replace(at, c.from.size(), c.to);
    }
    // The line of `lineOf` (the next one when it starts with a line break),
    // or without one the last line.
    const size_t line = c.lineOf.empty() ? static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) +
                                               (text.back() == '\n' ? 0 : 1)
                                         : LineOf(text, c.lineOf) + (c.lineOf.rfind("\r\n", 0) == 0 ? 1 : 0);
    const TSessionRead r = ParseSession(text);
    // The whole message is compared, so a refusal for another reason or on another line fails the
    // case.
    EXPECT_EQ(r.error, "Line " + std::to_string(line) + ": " + c.says) << c.name;
    EXPECT_TRUE(r.session == TSession()) << c.name << ": nothing of a refused text is kept";
  }
  EXPECT_EQ(ParseSession("").error, "Line 1: not a Selvane session (the first line must be \"Selvane session 1.0\").");
}

// A file cut anywhere (between sections, inside a key or its last number)
// is refused; only the whole file, with or without its last line break,
// opens.
TEST(SessionFile, EveryCutOfAFileIsRefused) {
  const std::string text = SessionText(FullSession());
  ASSERT_EQ(text.substr(text.size() - 7), "\r\nend\r\n");
  // The longest cut tried here ends in "en", one letter short of the closing line. Starting at 0
  // includes the empty text.
  for (size_t size = 0; size + 2 < text.size(); ++size) {
    const TSessionRead r = ParseSession(text.substr(0, size));
    EXPECT_EQ(r.error.rfind("Line ", 0), 0u) << "cut to " << size << " bytes: \"" << r.error << "\"";
  }
  // The three accepted lengths end in "end", "end" with a lone carriage return, and the full line
  // break.
  for (size_t size = text.size() - 2; size <= text.size(); ++size)
    EXPECT_EQ(ParseSession(text.substr(0, size)).error, "") << size;
}

// The same file with the line ends of any system reads as the same session,
// and a fault in it is named on the same line.
TEST(SessionFile, AnyLineEndsReadTheSame) {
  const TSession s = FullSession();
  const std::string crlf = SessionText(s);
  // Every line of the input, the last included, has to end in CR LF. Without a match, next + 2
  // would wrap round to 1 and the loop would not end.
  auto withEnds = [](std::string text, const std::string& end) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
      const size_t next = text.find("\r\n", at);
      out += text.substr(at, next - at) + end;
      at = next + 2;
    }
    return out;
  };
  std::string bad = crlf;
  bad.replace(bad.find("sweep_time = 100"), 16, "sweep_time = 500");
  // Taken from the CR LF text because LineOf counts line feeds, and the variant with lone carriage
  // returns has none. The expected number is the same for all three.
  const size_t line = LineOf(bad, "sweep_time = 500");
  for (const char* end : {"\r\n", "\n", "\r"}) {
    const TSessionRead r = ParseSession(withEnds(crlf, end));
    EXPECT_EQ(r.error, "") << ::testing::PrintToString(end);
    EXPECT_TRUE(r.session == s) << ::testing::PrintToString(end);
    EXPECT_EQ(ParseSession(withEnds(bad, end)).error,
              "Line " + std::to_string(line) + ": \"sweep_time = 500\" is not a whole number from 1 to 100.")
        << ::testing::PrintToString(end);
  }
}

// A colour is "#" and six hex digits, nothing less or more.
TEST(SessionFile, ColoursAreExactlySixHexDigits) {
  const std::string good = SessionText(FullSession());
  const std::string key = "color = #030201";
  struct Case {
    const char* value;
    TColor color;  // 0x00BBGGRR; ignored when refused
    bool accepted;
  };
  // The file gives red first while TColor holds blue in the top byte, so #A0b1C2 becomes 0xC2B1A0.
  // The refused values with blanks, a sign or 0x have the right length, but a number parser such
  // as strtol would accept them, so each character has to be checked as a hex digit.
  const Case cases[] = {
      {"#030201", 0x010203, true}, {"#A0b1C2", 0xC2B1A0, true}, {"#ffffff", 0xFFFFFF, true}, {"#  ffff", 0, false},
      {"# fffff", 0, false},       {"#-12345", 0, false},       {"#+12345", 0, false},       {"#0x1234", 0, false},
      {"#12345g", 0, false},       {"#12345", 0, false},        {"#1234567", 0, false},      {"1234567", 0, false},
  };
  for (const Case& c : cases) {
    std::string text = good;
    text.replace(text.find(key), key.size(), std::string("color = ") + c.value);
    const TSessionRead r = ParseSession(text);
    if (c.accepted) {
      EXPECT_EQ(r.error, "") << c.value;
      // EXPECT_EQ above does not stop the test, so a refused text arrives here with no references,
      // and the check for empty avoids indexing into nothing.
      EXPECT_EQ(r.session.references.empty() ? 0 : r.session.references[0].color, c.color) << c.value;
    } else {
      EXPECT_EQ(r.error, "Line " + std::to_string(LineOf(text, "color = ")) + ": \"color = " + c.value +
                             "\" is not a colour \"#rrggbb\".")
          << c.value;
    }
  }
}

TEST(SessionFile, MoreThanEightReferencesAreRefused) {
  TSession s = FullSession();
  // The copied last reference is not the subtracted one, so the count is the only rule broken.
  s.references.push_back(s.references.back());
  const std::string text = SessionText(s);
  // The error belongs to the header of the ninth section. Putting a marker in its place after
  // cutting the text there gives LineOf something unique to find, as the header itself occurs nine
  // times.
  const size_t ninth = text.rfind("[reference]");
  EXPECT_EQ(ParseSession(text).error,
            "Line " + std::to_string(LineOf(text.substr(0, ninth) + "@", "@")) + ": more than 8 references.");
}

// A later version's keys by the hundred thousand: read in time proportional
// to the file (each key once against those before it), and a key given
// twice among them still named with both lines.
TEST(SessionFile, ManyUnknownKeysAreReadInOnePass) {
  const std::string good = SessionText(FullSession());
  const std::string settings = "[settings]\r\n";
  std::string keys;
  constexpr int kKeys = 200000;
  // The keys are all different, so a reader comparing each one with all before it would need about
  // 20 billion comparisons.
  for (int i = 0; i < kKeys; ++i) keys += "later_" + std::to_string(i) + " = 1\r\n";
  std::string text = good;
  // They go in ahead of the known settings, which therefore have to be recognised after 200000
  // unknown keys.
  text.insert(text.find(settings) + settings.size(), keys);
  const TSessionRead r = ParseSession(text);
  EXPECT_EQ(r.error, "");
  EXPECT_TRUE(r.session == FullSession());

  // The blank and equals sign in the needle keep it from matching longer names such as later_170.
  const size_t first = LineOf(text, "later_17 =");
  // Placed just before the next header, the line still belongs to the settings. It comes after the
  // first use, so the line number already taken stays right.
  text.insert(text.find("[live]"), "later_17 = 2\r\n");
  EXPECT_EQ(ParseSession(text).error, "Line " + std::to_string(LineOf(text, "later_17 = 2")) +
                                          ": \"later_17\" is given twice in [settings] (first on line " +
                                          std::to_string(first) + ").");
}

// Gives each disk test a path of its own and removes whatever the test left there, be it a file, a
// FIFO or a folder.
class SessionFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name and process id keep tests running at the same time off each other's path.
    // Nothing is created here, which the case of the missing file depends on.
    path = std::string(::testing::TempDir()) + "/selvane_session_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + std::to_string(getpid());
  }
  void TearDown() override {
    // Results are ignored because often nothing is left to remove. That also makes a second call
    // harmless, which matters as one test calls this itself before the framework does.
    std::remove(path.c_str());
    rmdir(path.c_str());
  }
  std::string path;
};

TEST_F(SessionFileOnDisk, WrittenAndReadBack) {
  const TSession s = FullSession();
  std::string why;
  // Stops here if writing fails, so that a disk problem is reported with its own reason and not as
  // a reading error.
  ASSERT_TRUE(WriteFileAtomically(path, SessionText(s), why)) << why;
  const TSessionRead r = ReadSessionFile(path);
  EXPECT_EQ(r.error, "");
  EXPECT_TRUE(r.session == s);
}

TEST_F(SessionFileOnDisk, FilesThatAreNoSessionSayWhy) {
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string error;
  };
  // These errors have no "Line N: " in front because the file is turned down before its text is
  // parsed. Opening a FIFO to read would normally wait for a writer, so a reader that opens before
  // checking the file type would hang the test.
  const Case cases[] = {
      {"missing", [] {}, "No such file or directory"},
      {"a folder", [this] { mkdir(path.c_str(), 0700); }, "Not a regular file."},
      {"a FIFO (never opened, so nothing waits)", [this] { mkfifo(path.c_str(), 0600); }, "Not a regular file."},
      {"huge, refused from its size",
       [this] {
         const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
         // Sets the size to one byte over the limit without writing any data, which keeps the case
         // quick.
         ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kMaxSessionBytes) + 1), 0);
         close(fd);
       },
       "The file is larger than 16 MB; a session is far smaller."},
  };
  for (const Case& c : cases) {
    c.make();
    const TSessionRead r = ReadSessionFile(path);
    EXPECT_EQ(r.error, c.error) << c.name;
    EXPECT_TRUE(r.session == TSession()) << c.name;
    // All cases use the same path, so each has to clear it for the next: mkdir and mkfifo fail if
    // something is already there.
    TearDown();
  }
}

}  // namespace
}  // namespace selvane
