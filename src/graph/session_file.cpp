// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/session_file.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_map>

#include "graph/bounded_read.h"
#include "graph/ch_buffer.h"
#include "graph/csv_fields.h"

namespace selvane {

// Turns a session into line-based text and back. SessionText appends a version line, the sections
// and an end line to one string. ParseSession runs in three steps that each need the one before:
// the version check, the split into sections with entries and levels, then the typed and
// cross-checked session. The split keeps views into the text, and every entry carries its line
// number so that a message can point at it. The first failure stops the parse, and the caller gets
// an empty session with the message. Key names and choice words appear on both sides and must be
// changed together.
bool TSessionTrace::operator==(const TSessionTrace& o) const {
  return span.startPos == o.span.startPos && span.stopPos == o.span.stopPos && span.sweepPoints == o.span.sweepPoints &&
         span.firstPoint == o.span.firstPoint && span.throughMeter == o.span.throughMeter && levels == o.levels;
}

// Doubles are compared exactly. That suits a session that was written and read back, since
// AppendDouble's text restores the same value. A new setting has to be added here as well as in
// SessionText and Build.
bool TSession::operator==(const TSession& o) const {
  for (int i = 0; i < 4; ++i)
    if (cursorPos[i] != o.cursorPos[i]) return false;
  return startPos == o.startPos && stopPos == o.stopPos && generatorPos == o.generatorPos &&
         rangeLocked == o.rangeLocked && sweepSeconds == o.sweepSeconds && sweepMode == o.sweepMode &&
         levelCode == o.levelCode && probe == o.probe && readoutDbv == o.readoutDbv &&
         levelReference == o.levelReference && levelTop == o.levelTop && levelBottom == o.levelBottom &&
         freqFitZoom == o.freqFitZoom && levelFitZoom == o.levelFitZoom && verticalCursors == o.verticalCursors &&
         horizontalCursors == o.horizontalCursors && compensationOn == o.compensationOn && live == o.live &&
         compensation == o.compensation && overlay == o.overlay && references == o.references;
}

namespace {

// Stops both ReadSections and ReadPoints, so no level or entry may be spelled like this.
constexpr std::string_view kEndLine = "end";

// ---- Writing ----

// The shortest text that reads back as the same double.
void AppendDouble(std::string& out, double v) {
  // The shortest form of a double takes far less than 64 characters, so the conversion cannot run
  // out of room and its error code is not looked at. to_chars ignores the locale, so the decimal
  // separator is a point everywhere.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// A level in dB with the five decimals of the level unit: exact, no
// floating point on the way.
void AppendLevel(std::string& out, int32_t v) {
  // The marker for a missing level is tested before anything else; otherwise it would go out as an
  // ordinary number.
  if (v == kEmptyPoint) {
    out += "empty";
    return;
  }
  // Widened first, because the lowest int32 has no positive counterpart in 32 bits.
  const int64_t x = v;
  const uint64_t a = static_cast<uint64_t>(x < 0 ? -x : x);
  // The sign is written on its own because the whole part can be 0: -50000 gives "-0.50000", where
  // a signed division would lose the minus.
  if (x < 0) out += '-';
  char buf[32];
  char* end = std::to_chars(buf, buf + sizeof buf, a / 100000).ptr;
  *end++ = '.';
  const uint64_t decimals = a % 100000;
  // Writes all five places, leading zeros included: -301030 has whole part 3 and remainder 1030,
  // which becomes "01030" and so "-3.01030".
  for (uint64_t d = 10000; d > 0; d /= 10) *end++ = static_cast<char>('0' + decimals / d % 10);
  out.append(buf, end);
}

// Collects the text in `out`, which SessionText also appends to directly for the first and last
// lines. Values are written as they come, so free text has to pass through EscapedText first.
class TWriter {
 public:
  std::string out;
  // The blank line before the header is for the eye; the reader skips it.
  void Section(const char* name) {
    out += "\r\n[";
    out += name;
    out += "]\r\n";
  }
  void Text(const char* key, std::string_view v) {
    out += key;
    out += " = ";
    out += v;
    out += "\r\n";
  }
  void Bool(const char* key, bool v) { Text(key, v ? "on" : "off"); }
  void Int(const char* key, long long v) { Text(key, std::to_string(v)); }
  void Double(const char* key, double v) {
    std::string s;
    AppendDouble(s, v);
    Text(key, s);
  }
  void Level(const char* key, int32_t v) {
    std::string s;
    AppendLevel(s, v);
    Text(key, s);
  }
  // The output a trace was measured at, in dBV, or "unknown".
  void OutputLevel(int32_t v) {
    // Uses a word of its own instead of AppendLevel's "empty"; GetOutputLevel looks for it.
    if (v == kEmptyPoint) Text("output_dbv", "unknown");
    else Level("output_dbv", v);
  }
  // The count goes first because the reader takes exactly that many level lines after it before it
  // looks for entries again.
  void Points(const std::vector<int32_t>& levels) {
    Int("points", static_cast<long long>(levels.size()));
    // Twelve bytes is an estimate for one line: "-12.34567" with its line end takes eleven. A
    // longer level merely makes the string grow.
    out.reserve(out.size() + levels.size() * 12);
    for (int32_t v : levels) {
      AppendLevel(out, v);
      out += "\r\n";
    }
  }
  // Writes the keys GetTrace asks for, so the two must stay in step.
  void Span(const TTraceSpan& s) {
    Double("start", s.startPos);
    Double("stop", s.stopPos);
    Int("sweep_points", static_cast<long long>(s.sweepPoints));
    Int("first_point", static_cast<long long>(s.firstPoint));
    Bool("through_meter", s.throughMeter);
  }
};

// A name or path as one line that keeps its ends: control characters, the
// backslash, and a blank at either end written as \xHH.
std::string EscapedText(std::string_view v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    // Unsigned, so that bytes of 0x80 and above, as in UTF-8 names, do not turn negative and get
    // escaped as control characters.
    const unsigned char c = static_cast<unsigned char>(v[i]);
    // A line break would end the entry and the reader trims blanks at both ends, so these cannot
    // go out plain. Escaping the backslash keeps a literal one apart from an escape: a blank
    // followed by a\b becomes \x20a\x5cb.
    if (c < 0x20 || c == 0x7F || c == '\\' || (c == ' ' && (i == 0 || i + 1 == v.size()))) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// These words are the choices Build accepts for sweep_mode.
const char* ModeText(TSweepMode m) {
  return m == TSweepMode::Auto ? "auto" : m == TSweepMode::Single ? "single" : "none";
}

std::string ColorText(TColor c) {
  char buf[16];
  // Red is the lowest byte of a TColor but comes first in the text: 0x00A5FF becomes "#ffa500".
  // Build swaps the bytes back.
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  return buf;
}

}  // namespace

std::string SessionText(const TSession& s, const std::string& comment) {
  TWriter w;
  w.out = "Selvane session " + std::to_string(kSessionMajorVersion) + "." + std::to_string(kSessionMinorVersion) +
          "\r\n";
  // The comment is written unescaped, so it must be a single line.
  if (!comment.empty()) w.out += "# " + comment + "\r\n";
  w.Section("settings");
  w.Double("start", s.startPos);
  w.Double("stop", s.stopPos);
  w.Double("generator", s.generatorPos);
  w.Bool("lock", s.rangeLocked);
  w.Int("sweep_time", s.sweepSeconds);
  w.Text("sweep_mode", ModeText(s.sweepMode));
  w.Int("output_level", s.levelCode);
  w.Bool("probe", s.probe);
  w.Text("readout", s.readoutDbv ? "dBV" : "Vrms");
  // Build takes its choices from the same function, so the two sides cannot drift apart.
  w.Text("level_reference", LevelReferenceText(s.levelReference));
  w.Level("level_top", s.levelTop);
  w.Level("level_bottom", s.levelBottom);
  w.Bool("freq_fit_zoom", s.freqFitZoom);
  w.Bool("level_fit_zoom", s.levelFitZoom);
  w.Bool("vertical_cursors", s.verticalCursors);
  w.Bool("horizontal_cursors", s.horizontalCursors);
  // Build holds the same four keys in the same order.
  static const char* const kCursorKeys[4] = {"cursor_1", "cursor_2", "cursor_3", "cursor_4"};
  for (int i = 0; i < 4; ++i) w.Double(kCursorKeys[i], s.cursorPos[i]);
  w.Bool("compensation", s.compensationOn);
  // An absent part gets no section at all, and Build leaves the matching optional empty when it
  // finds none.
  if (s.live) {
    w.Section("live");
    w.Span(s.live->trace.span);
    // Here output_level is the integer code, as in [settings]; overlays and references store a
    // level in dBV under output_dbv instead.
    w.Int("output_level", s.live->levelCode);
    w.Bool("probe", s.live->probe);
    w.Points(s.live->trace.levels);
  }
  if (s.compensation) {
    // Has no span of its own: its points pair up with those of [live], and Build refuses a
    // differing count.
    w.Section("compensation");
    w.Points(*s.compensation);
  }
  if (s.overlay) {
    w.Section("overlay");
    w.Bool("visible", s.overlay->visible);
    w.Text("file", EscapedText(s.overlay->file));
    w.OutputLevel(s.overlay->outputLevel);
    w.Span(s.overlay->trace.span);
    w.Points(s.overlay->trace.levels);
  }
  // One section each, in list order, which the reader keeps.
  for (const TSessionReference& r : s.references) {
    w.Section("reference");
    w.Text("name", EscapedText(r.name));
    w.Text("color", ColorText(r.color));
    w.Bool("visible", r.visible);
    w.Bool("difference", r.difference);
    w.OutputLevel(r.outputLevel);
    w.Span(r.trace.span);
    w.Points(r.trace.levels);
  }
  // Last, so a file cut short anywhere (at a section's end, inside its last
  // number) is told from a whole one.
  w.out += "\r\n";
  w.out += kEndLine;
  w.out += "\r\n";
  // `out` is a member, not a local variable, so without the move the whole text would be copied.
  return std::move(w.out);
}

namespace {

// ---- Reading ----

struct TEntry {
  // Views into the text being parsed, valid while that text lives.
  std::string_view key, value;
  size_t line = 0;
};

// One section as read: its entries, and its levels after "points = N".
struct TSection {
  std::string_view name;
  size_t line = 0;
  // By key, so each line's check for an earlier one costs the same however
  // many keys (a later version's included) the section holds.
  std::unordered_map<std::string_view, TEntry> entries;
  bool hasPoints = false;
  std::vector<int32_t> points;
  // The pointer stays valid as long as no section is added, which holds throughout Build.
  const TEntry* Find(std::string_view key) const {
    const auto it = entries.find(key);
    return it == entries.end() ? nullptr : &it->second;
  }
};

// Other names have their sections passed over by ReadSections, so a file of a later minor version
// can carry additional ones.
bool IsKnownSection(std::string_view name) {
  return name == "settings" || name == "live" || name == "compensation" || name == "overlay" || name == "reference";
}

// In [settings] a "points" key is an ordinary entry with no levels after it.
bool HoldsPoints(std::string_view name) { return name != "settings"; }

// Blanks and tabs at both ends.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Takes the next line off the front of `text`: it ends at a CR, an LF or a
// CR LF, so a file from any system reads with the same line numbers.
std::string_view TakeAnyLine(std::string_view& text) {
  const size_t end = text.find_first_of("\r\n");
  const std::string_view line = text.substr(0, end);
  if (end == std::string_view::npos) {
    text = {};
  } else {
    // A CR LF counts as one line end. Taken as two it would add an empty line each time and put
    // every later line number in the messages out.
    const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    text.remove_prefix(end + (crlf ? 2 : 1));
  }
  return line;
}

// A whole text as an integer.
std::optional<long long> WholeInt(std::string_view s) {
  long long v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars stops at the first character it cannot use, so the end check refuses "12x". Leading
  // blanks and values too large for the type fail through the error code.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

std::optional<double> WholeDouble(std::string_view s) {
  // from_chars does not take a leading plus, so it is removed first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars reads "inf" and "nan" as valid numbers; the finite check turns them away.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || s.empty() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A level in dB (any int32 in level units) or "empty".
std::optional<int32_t> LevelOf(std::string_view s) {
  if (s == "empty") return kEmptyPoint;
  const std::optional<double> db = WholeDouble(s);
  if (!db) return std::nullopt;
  // The product can land just beside the whole number that was written, and truncating could then
  // lose one unit. Rounding brings -3.01030 back to -301030.
  const double units = std::nearbyint(*db * 100000);
  // Tested before the cast, since converting a double outside the int32 range is undefined. A
  // product that overflowed to infinity fails here too.
  if (!(units >= std::numeric_limits<int32_t>::min() && units <= std::numeric_limits<int32_t>::max()))
    return std::nullopt;
  return static_cast<int32_t>(units);
}

// The text EscapedText wrote; nullopt for a backslash not followed by x and
// two hex digits.
std::optional<std::string> UnescapedText(std::string_view v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '\\') {
      out += v[i];
      continue;
    }
    unsigned value = 0;
    // Both digits must exist and both must be used: "\x4" is too short, and "\x4g" stops the
    // conversion one character early.
    if (i + 3 >= v.size() || v[i + 1] != 'x' ||
        std::from_chars(v.data() + i + 2, v.data() + i + 4, value, 16).ptr != v.data() + i + 4)
      return std::nullopt;
    out += static_cast<char>(value);
    // Skips the x and the two digits; the loop's own step passes the backslash.
    i += 3;
  }
  return out;
}

// "#rrggbb" exactly: "#" and six hex digits, nothing else (no blanks,
// sign or "0x" that a scanf would take); 0xRRGGBB.
std::optional<unsigned> ColorOf(std::string_view v) {
  if (v.size() != 7 || v.front() != '#') return std::nullopt;
  for (char c : v.substr(1))
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  unsigned rgb = 0;
  // The checks above leave six hex digits, so the conversion cannot fail and its result is not
  // looked at.
  std::from_chars(v.data() + 1, v.data() + v.size(), rgb, 16);
  return rgb;
}

// Rebuilt from the trimmed key and value, so the spacing around "=" may differ from the file's.
std::string Quoted(const TEntry& e) { return QuotedField(std::string(e.key) + " = " + std::string(e.value)); }

// Good for one Run, because reading uses up text_. The members report trouble by returning false
// after Fail has stored the message.
class TParser {
 public:
  explicit TParser(std::string_view text) : text_(WithoutByteOrderMarks(text)) {}
  TSessionRead Run();

 private:
  bool Fail(size_t line, const std::string& what) {
    // The first message is kept, since it is the closest to the cause. The constant false lets
    // callers write "return Fail(...)".
    if (error_.empty()) error_ = AtLine(line, what);
    return false;
  }
  bool Header();
  bool ReadSections();
  bool ReadPoints(TSection& s, const TEntry& count);
  // The next line that is not blank or a comment; false at the end.
  bool NextLine(std::string_view& line);

  const TEntry* Need(const TSection& s, const char* key) {
    const TEntry* e = s.Find(key);
    // A missing key has no line of its own, so the message points at the section's header.
    if (!e) Fail(s.line, "[" + std::string(s.name) + "] has no \"" + key + "\".");
    return e;
  }
  bool GetDouble(const TSection& s, const char* key, double lo, double hi, double& out);
  bool GetInt(const TSection& s, const char* key, long long lo, long long hi, long long& out);
  bool GetBool(const TSection& s, const char* key, bool& out);
  bool GetLevel(const TSection& s, const char* key, int32_t& out);
  bool GetChoice(const TSection& s, const char* key, const std::vector<std::string_view>& choices, size_t& out);
  bool GetTrace(const TSection& s, TSessionTrace& t);
  bool GetOutputLevel(const TSection& s, int32_t& out);
  bool Build(TSession& out);

  std::string_view text_;
  // Number of the line taken last, counted from 1.
  size_t line_ = 0;
  std::string error_;
  std::vector<TSection> sections_;
};

bool TParser::NextLine(std::string_view& line) {
  while (!text_.empty()) {
    // Blank and comment lines count as well, so the numbers match what an editor shows.
    ++line_;
    line = Trim(TakeAnyLine(text_));
    if (!line.empty() && !IsCommentLine(line)) return true;
  }
  return false;
}

bool TParser::Header() {
  std::string_view first;
  line_ = 1;
  // Taken directly and not through NextLine, so the version must stand on the very first line,
  // with no blank or comment line before it.
  first = Trim(TakeAnyLine(text_));
  static constexpr std::string_view kStart = "Selvane session ";
  const std::string notOurs = "not a Selvane session (the first line must be \"Selvane session " +
                              std::to_string(kSessionMajorVersion) + "." + std::to_string(kSessionMinorVersion) +
                              "\").";
  if (first.substr(0, kStart.size()) != kStart) return Fail(1, notOurs);
  const std::string_view version = first.substr(kStart.size());
  const size_t dot = version.find('.');
  const std::optional<long long> major = WholeInt(version.substr(0, dot));
  // Without a dot the minor number is absent and the line is refused: "1" is no version, "1.0" is.
  const std::optional<long long> minor = dot == std::string_view::npos ? std::nullopt
                                                                       : WholeInt(version.substr(dot + 1));
  if (!major || !minor || *major < 1 || *minor < 0) return Fail(1, notOurs);
  // A higher minor number passes. Its unknown sections are skipped, and its unknown keys are
  // stored without being asked for.
  if (*major > kSessionMajorVersion)
    return Fail(1, "the session was written in format " + std::string(version) +
                       " by a newer Selvane; this version opens format " + std::to_string(kSessionMajorVersion) +
                       " sessions.");
  return true;
}

bool TParser::ReadPoints(TSection& s, const TEntry& count) {
  const std::optional<long long> n = WholeInt(count.value);
  // Checked before the reserve below, so the count cannot ask for more memory than the limit
  // allows.
  if (!n || *n < 2 || *n > static_cast<long long>(kMaxSessionPoints))
    return Fail(count.line,
                Quoted(count) + " is not a number of points from 2 to " + std::to_string(kMaxSessionPoints) + ".");
  s.hasPoints = true;
  s.points.reserve(static_cast<size_t>(*n));
  std::string_view line;
  for (long long i = 0; i < *n; ++i) {
    // A count that is too high runs into the next header or the end line. One that is too low
    // leaves levels over, which ReadSections then refuses because they hold no "=".
    if (!NextLine(line) || line.front() == '[' || line == kEndLine)
      return Fail(line_, "the points of [" + std::string(s.name) + "] end after " + std::to_string(i) + " of " +
                             std::to_string(*n) + ".");
    const std::optional<int32_t> v = LevelOf(line);
    if (!v)
      return Fail(line_, QuotedField(line) + " is not a level in dB or \"empty\" (point " + std::to_string(i + 1) +
                             " of [" + std::string(s.name) + "]).");
    s.points.push_back(*v);
  }
  return true;
}

bool TParser::ReadSections() {
  std::string_view line;
  // Starts true, so lines between the version and the first section are passed over and
  // sections_.back() is not reached while the list is empty.
  bool skipping = true;  // outside any section we know
  size_t references = 0;
  bool ended = false;
  while (NextLine(line)) {
    if (line == kEndLine) {
      ended = true;
      break;
    }
    if (line.front() == '[') {
      // A lone "[" fails here too, so what passes has at least two characters and the size() - 2
      // below cannot wrap round.
      if (line.back() != ']') return Fail(line_, QuotedField(line) + " is no section name (\"[name]\").");
      const std::string_view name = Trim(line.substr(1, line.size() - 2));
      skipping = !IsKnownSection(name);
      if (skipping) continue;
      if (name == "reference") {
        // Counted before the comparison, so the permitted maximum itself still passes.
        if (++references > kMaxSessionReferences)
          return Fail(line_, "more than " + std::to_string(kMaxSessionReferences) + " references.");
      } else {
        for (const TSection& s : sections_)
          if (s.name == name)
            return Fail(line_,
                        "a second [" + std::string(name) + "] (the first is on line " + std::to_string(s.line) + ").");
      }
      sections_.push_back({name, line_, {}, false, {}});
      continue;
    }
    // Lines of an unknown section need not have the "name = value" form. A header or the end line
    // is still noticed, because both are tested above.
    if (skipping) continue;
    TSection& s = sections_.back();
    // Splits at the first "=", so a value may hold more of them: "file = a=b" gives the value
    // "a=b".
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos)
      return Fail(line_, QuotedField(line) + " is not \"name = value\" (in [" + std::string(s.name) + "]).");
    const TEntry e{Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)), line_};
    // On a repeated key emplace keeps the earlier entry, and `at` then supplies its line for the
    // message.
    const auto [at, added] = s.entries.emplace(e.key, e);
    if (!added)
      return Fail(line_, "\"" + std::string(e.key) + "\" is given twice in [" + std::string(s.name) +
                             "] (first on line " + std::to_string(at->second.line) + ").");
    // The levels have to be taken right here; left to this loop they would be refused as entries.
    if (e.key == "points" && HoldsPoints(s.name) && !ReadPoints(s, e)) return false;
  }
  if (!ended) return Fail(line_ > 0 ? line_ : 1, "the session is cut short (it has no \"end\" line).");
  // What follows the end was added to a whole file by something else.
  if (NextLine(line)) return Fail(line_, QuotedField(line) + " follows the \"end\" line.");
  return true;
}

bool TParser::GetDouble(const TSection& s, const char* key, double lo, double hi, double& out) {
  const TEntry* e = Need(s, key);
  if (!e) return false;
  const std::optional<double> v = WholeDouble(e->value);
  // Both limits are allowed. `out` is written only on success.
  if (!v || !(*v >= lo && *v <= hi)) {
    char range[64];
    std::snprintf(range, sizeof range, " is not a number from %g to %g.", lo, hi);
    return Fail(e->line, Quoted(*e) + range);
  }
  out = *v;
  return true;
}

bool TParser::GetInt(const TSection& s, const char* key, long long lo, long long hi, long long& out) {
  const TEntry* e = Need(s, key);
  if (!e) return false;
  const std::optional<long long> v = WholeInt(e->value);
  if (!v || *v < lo || *v > hi)
    return Fail(e->line,
                Quoted(*e) + " is not a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ".");
  out = *v;
  return true;
}

// Returns the position in `choices`, compared exactly and with case. Callers turn that position
// into a value, so reordering a list changes its meaning.
bool TParser::GetChoice(const TSection& s, const char* key, const std::vector<std::string_view>& choices, size_t& out) {
  const TEntry* e = Need(s, key);
  if (!e) return false;
  for (size_t i = 0; i < choices.size(); ++i)
    if (e->value == choices[i]) {
      out = i;
      return true;
    }
  std::string list;
  // Joins the choices as a phrase, for example "none", "auto" or "single".
  for (size_t i = 0; i < choices.size(); ++i)
    list += (i == 0                    ? ""
             : i + 1 == choices.size() ? " or "
                                       : ", ") +
            std::string("\"") + std::string(choices[i]) + "\"";
  return Fail(e->line, Quoted(*e) + ": expected " + list + ".");
}

bool TParser::GetBool(const TSection& s, const char* key, bool& out) {
  size_t i = 0;
  if (!GetChoice(s, key, {"off", "on"}, i)) return false;
  out = i == 1;
  return true;
}

bool TParser::GetLevel(const TSection& s, const char* key, int32_t& out) {
  const TEntry* e = Need(s, key);
  if (!e) return false;
  // Bounded so that the span between two of them fits the level units.
  constexpr int32_t kLimit = 1000000000;
  const std::optional<int32_t> v = LevelOf(e->value);
  // Two levels at opposite limits lie 2,000,000,000 units apart, below the int32 maximum of
  // 2,147,483,647.
  if (!v || *v < -kLimit || *v > kLimit) return Fail(e->line, Quoted(*e) + " is not a level from -10000 to 10000 dB.");
  out = *v;
  return true;
}

bool TParser::GetOutputLevel(const TSection& s, int32_t& out) {
  const TEntry* e = Need(s, "output_dbv");
  if (!e) return false;
  // Tested first, because GetLevel would refuse the word as not being a level.
  if (e->value == "unknown") {
    out = kEmptyPoint;
    return true;
  }
  return GetLevel(s, "output_dbv", out);
}

bool TParser::GetTrace(const TSection& s, TSessionTrace& t) {
  long long sweepPoints = 0, firstPoint = 0;
  // The order decides which fault is reported when there are several. Once all have passed, the
  // entries exist, so the Find calls below need no null check.
  if (!GetDouble(s, "start", 0, 1, t.span.startPos) || !GetDouble(s, "stop", 0, 1, t.span.stopPos) ||
      !GetInt(s, "sweep_points", 2, static_cast<long long>(kMaxSessionPoints), sweepPoints) ||
      !GetInt(s, "first_point", 0, static_cast<long long>(kMaxSessionPoints), firstPoint) ||
      !GetBool(s, "through_meter", t.span.throughMeter) || !Need(s, "points"))
    return false;
  if (!(t.span.startPos < t.span.stopPos))
    return Fail(s.Find("stop")->line, "[" + std::string(s.name) + "] stops below its start.");
  t.span.sweepPoints = static_cast<size_t>(sweepPoints);
  t.span.firstPoint = static_cast<size_t>(firstPoint);
  t.levels = s.points;
  // Points may end exactly at the sweep's end: with first_point 90 and sweep_points 100, ten
  // levels pass and twenty (110) do not. Both terms are limited, so the sum cannot wrap.
  if (t.span.firstPoint + t.levels.size() > t.span.sweepPoints)
    return Fail(s.Find("points")->line, "[" + std::string(s.name) + "] holds points beyond the end of its sweep (" +
                                            std::to_string(firstPoint) + " + " + std::to_string(t.levels.size()) +
                                            " > " + std::to_string(sweepPoints) + ").");
  return true;
}

bool TParser::Build(TSession& out) {
  // [settings] may stand anywhere in the file. ReadSections has refused a second one, so the loop
  // finds at most one.
  const TSection* settings = nullptr;
  for (const TSection& s : sections_)
    if (s.name == "settings") settings = &s;
  if (!settings) return Fail(line_ > 0 ? line_ : 1, "the session has no [settings].");
  const TSection& st = *settings;
  long long sweepSeconds = 0, levelCode = 0;
  size_t mode = 0, readout = 0, reference = 0;
  static const char* const kCursorKeys[4] = {"cursor_1", "cursor_2", "cursor_3", "cursor_4"};
  // Fills `out` as it goes, so a failure leaves it half set; Run then throws it away.
  if (!GetDouble(st, "start", 0, 1, out.startPos) || !GetDouble(st, "stop", 0, 1, out.stopPos) ||
      !GetDouble(st, "generator", 0, 1, out.generatorPos) || !GetBool(st, "lock", out.rangeLocked) ||
      !GetInt(st, "sweep_time", 1, 100, sweepSeconds) ||
      !GetChoice(st, "sweep_mode", {"none", "auto", "single"}, mode) ||
      !GetInt(st, "output_level", 0, 255, levelCode) || !GetBool(st, "probe", out.probe) ||
      !GetChoice(st, "readout", {"Vrms", "dBV"}, readout) ||
      !GetChoice(st, "level_reference",
                 {LevelReferenceText(TLevelReference::ReOneVolt), LevelReferenceText(TLevelReference::ReOutput)},
                 reference) ||
      !GetLevel(st, "level_top", out.levelTop) || !GetLevel(st, "level_bottom", out.levelBottom) ||
      !GetBool(st, "freq_fit_zoom", out.freqFitZoom) || !GetBool(st, "level_fit_zoom", out.levelFitZoom) ||
      !GetBool(st, "vertical_cursors", out.verticalCursors) ||
      !GetBool(st, "horizontal_cursors", out.horizontalCursors) || !GetBool(st, "compensation", out.compensationOn))
    return false;
  for (int i = 0; i < 4; ++i)
    if (!GetDouble(st, kCursorKeys[i], 0, 1, out.cursorPos[i])) return false;
  // Equal positions are refused as well, since the range must have some width.
  if (!(out.startPos < out.stopPos)) return Fail(st.Find("stop")->line, "the stop lies below the start.");
  if (!(out.levelTop > out.levelBottom))
    return Fail(st.Find("level_bottom")->line, "the level range's bottom lies above its top.");
  out.sweepSeconds = static_cast<int>(sweepSeconds);
  out.levelCode = static_cast<int>(levelCode);
  // The numbers are positions in the choice lists above: 0 none, 1 auto, 2 single.
  out.sweepMode = mode == 1 ? TSweepMode::Auto : mode == 2 ? TSweepMode::Single : TSweepMode::None;
  out.readoutDbv = readout == 1;
  out.levelReference = reference == 1 ? TLevelReference::ReOutput : TLevelReference::ReOneVolt;

  const TSection* compensation = nullptr;
  for (const TSection& s : sections_) {
    if (s.name == "live") {
      TSessionLive live;
      long long code = 0;
      if (!GetTrace(s, live.trace) || !GetInt(s, "output_level", 0, 255, code) || !GetBool(s, "probe", live.probe))
        return false;
      live.levelCode = static_cast<int>(code);
      // The live trace is its sweep's, from its first point to its last.
      if (live.trace.span.firstPoint != 0 || live.trace.span.sweepPoints != live.trace.levels.size())
        return Fail(s.Find("points")->line, "[live] must hold every point of its sweep, from the first.");
      out.live = std::move(live);
    } else if (s.name == "compensation") {
      if (!Need(s, "points")) return false;
      // Remembered for the checks after the loop, because [compensation] may come before [live] in
      // the file.
      compensation = &s;
      out.compensation = s.points;
    } else if (s.name == "overlay") {
      TSessionOverlay o;
      const TEntry* file = Need(s, "file");
      if (!file || !GetBool(s, "visible", o.visible) || !GetOutputLevel(s, o.outputLevel) || !GetTrace(s, o.trace))
        return false;
      const std::optional<std::string> text = UnescapedText(file->value);
      if (!text) return Fail(file->line, Quoted(*file) + ": a \"\\\" must start \"\\xHH\".");
      o.file = *text;
      out.overlay = std::move(o);
    } else if (s.name == "reference") {
      TSessionReference r;
      const TEntry* name = Need(s, "name");
      const TEntry* color = Need(s, "color");
      if (!name || !color || !GetBool(s, "visible", r.visible) || !GetBool(s, "difference", r.difference) ||
          !GetOutputLevel(s, r.outputLevel) || !GetTrace(s, r.trace))
        return false;
      if (r.difference) {
        // Looks at the references accepted so far, so the message falls on the second one marked.
        for (const TSessionReference& before : out.references)
          if (before.difference)
            return Fail(s.Find("difference")->line, "the difference view subtracts one reference, not two.");
      }
      const std::optional<unsigned> rgb = ColorOf(color->value);
      if (!rgb) return Fail(color->line, Quoted(*color) + " is not a colour \"#rrggbb\".");
      // Exchanges red and blue and leaves green in place: "#ffa500" is read as 0xFFA500 and stored
      // as 0x00A5FF.
      r.color = ((*rgb >> 16) & 0xFF) | (*rgb & 0xFF00) | ((*rgb & 0xFF) << 16);
      const std::optional<std::string> text = UnescapedText(name->value);
      if (!text) return Fail(name->line, Quoted(*name) + ": a \"\\\" must start \"\\xHH\".");
      r.name = *text;
      out.references.push_back(std::move(r));
    }
  }
  if (compensation) {
    if (!out.live) return Fail(compensation->line, "[compensation] needs a [live] trace.");
    // The levels are matched by position, so the two lists must be equally long.
    if (out.compensation->size() != out.live->trace.levels.size())
      return Fail(compensation->Find("points")->line,
                  "[compensation] holds " + std::to_string(out.compensation->size()) + " points, [live] " +
                      std::to_string(out.live->trace.levels.size()) + ".");
  }
  // The reverse is allowed: a file may hold compensation points while the switch is off.
  if (out.compensationOn && !compensation)
    return Fail(st.Find("compensation")->line, "\"compensation = on\" needs a [compensation] section.");
  return true;
}

TSessionRead TParser::Run() {
  TSessionRead r;
  if (!Header() || !ReadSections() || !Build(r.session)) {
    // Drops what Build had filled in before it failed, so no partial session gets out.
    r.session = TSession();
    r.error = error_;
  }
  return r;
}

}  // namespace

TSessionRead ParseSession(std::string_view text) { return TParser(text).Run(); }

TSessionRead ReadSessionFile(const std::string& path) {
  // The size limit applies while reading, before any parsing. `file` owns the text that the
  // parser's views point into and lives until the result is built.
  TBoundedRead file = ReadBoundedFile(path, kMaxSessionBytes);
  if (file.status == TBoundedRead::Read) return ParseSession(file.text);
  TSessionRead r;
  // The session stays at its defaults, as after a failed parse.
  r.error = TableFileError(file, kMaxSessionBytes, "session");
  return r;
}

}  // namespace selvane
