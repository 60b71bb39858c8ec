// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/trace_csv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "values/scales.h"

namespace selvane {
namespace {

using Points = std::vector<TTracePoint>;

// Covers trace tables as CSV in both directions: ParseTraceCsv turns text into points or an error,
// TraceCsvText turns rows into text, and ReadTraceCsvFile takes its text from a path. Parser cases
// sit in local tables that a loop runs through, printing the case's name or text on failure.
// Success shows as an empty error; the refused tables must give a message and no points. One test
// feeds written text back to the parser, so the two must change together. The file tests make what
// they need in the temporary directory.
TEST(ParseTraceCsv, ReadsTheTablesItShould) {
  struct Case {
    const char* name;
    std::string text;
    Points want;
  };
  // A comma is either separator or decimal mark, depending on the data: "1000,5;-3,01" splits at
  // the semicolon and gives 1000.5 and -3.01, while "100,-1" splits at the comma. The header
  // cannot settle this, as the comma header over tab-separated rows shows. In a three-column table
  // the live level wins when present: "1000,0.5,-1" yields 0.5, and "10,,-7" falls back to -7.
  const Case cases[] = {
      {"our own table",
       "Frequency (Hz),Live (dB),Overlay (dB)\r\n10.5,-3.25,\r\n1000,0.5,-1\r\n",
       {{10.5, -3.25}, {1000, 0.5}}},
      {"our own table of an overlay alone: the third column",
       "Frequency (Hz),Live (dB),Overlay (dB)\r\n10,,-7\r\n20,,-8\r\n",
       {{10, -7}, {20, -8}}},
      {"two columns, no header, LF only", "100,-1\n200,-2\n", {{100, -1}, {200, -2}}},
      {"semicolons with decimal commas", "f;dB\n1000,5;-3,01\n2000;-6\n", {{1000.5, -3.01}, {2000, -6}}},
      {"semicolons with decimal points and blanks", " 1e3 ; -3.5 \n 2e3 ; 1 \n", {{1000, -3.5}, {2000, 1}}},
      {"tabs", "Hz\tdB\n50\t1\n60\t2\n", {{50, 1}, {60, 2}}},
      {"quoted header and fields, byte order mark, blank lines",
       "\xEF\xBB\xBF\"Freq\",\"Level\"\n\n\"10\",\"1\"\n\n20,2",
       {{10, 1}, {20, 2}}},
      {"equal neighbours (one generator step) kept", "10,1\n10,3\n11,2\n", {{10, 1}, {10, 3}, {11, 2}}},
      {"tabs with decimal commas, no header", "1000,5\t-3,5\n2000,25\t-4\n", {{1000.5, -3.5}, {2000.25, -4}}},
      {"tabs with decimal points", "100.5\t-1.25\r\n200\t-2\r\n", {{100.5, -1.25}, {200, -2}}},
      {"a comma header over tab-separated data",
       "Frequency (Hz),Level (dB)\n100\t-1,5\n200\t-2\n",
       {{100, -1.5}, {200, -2}}},
      {"byte order mark, no header",
       "\xEF\xBB\xBF"
       "100,-1\n200,-2\n",
       {{100, -1}, {200, -2}}},
      {"byte order mark, no header, tabs",
       "\xEF\xBB\xBF"
       "100\t-1\n200\t-2\n",
       {{100, -1}, {200, -2}}},
      {"byte order mark written twice, no header",
       "\xEF\xBB\xBF\xEF\xBB\xBF"
       "100;-1\n200;-2\n",
       {{100, -1}, {200, -2}}},
      {"our export's # lines above the header, with commas and semicolons in them",
       "# Date: 2026-12-25 12:00:00 UTC\r\n# Start: 10.5 Hz\r\n# Note: a, b; c\r\nFrequency (Hz),Live (dB),Overlay (dB)\r\n"
       "10.5,-3.25,\r\n1000,0.5,-1\r\n",
       {{10.5, -3.25}, {1000, 0.5}}},
      {"# lines without a header and between rows",
       "  # by hand\n100\t-1\n# halfway\n200\t-2\n",
       {{100, -1}, {200, -2}}},
  };
  for (const Case& c : cases) {
    const TTraceCsvRead r = ParseTraceCsv(c.text);
    EXPECT_EQ(r.error, "") << c.name;
    EXPECT_EQ(r.points, c.want) << c.name;
  }
}

TEST(ParseTraceCsv, BadInputNamesItsLine) {
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  };
  // A first row counts as a header only if it holds no attempt at a number: "f,dB" is skipped, but
  // "1k,-3" and ".,-3" are data and fail. In "20,1,5" the level is 1 and the third column is
  // ignored, so that file's error comes a line later, at "30;2". Equal frequencies are accepted
  // but count once towards the required two. Quoted words are cut after 24 characters.
  const Case cases[] = {
      {"a word for a frequency", "f,dB\n10,1\nten,2\n", "Line 3: \"ten\" is not a number."},
      {"a word for a level", "10,1\n20,abc\n", "Line 2: \"abc\" is not a number."},
      {"a decimal comma in a comma file", "10,1\n20,1,5\n30;2\n", "Line 3: \"30;2\" is not a number."},
      {"no level", "10,1\n\n20\n", "Line 3: expected a frequency and a level."},
      {"an empty level", "10,1\n20,\n", "Line 2: expected a frequency and a level."},
      {"frequency zero", "0,1\n20,2\n", "Line 1: the frequency must be above 0 Hz."},
      {"negative frequency", "f,l\n-5,1\n", "Line 2: the frequency must be above 0 Hz."},
      {"frequency too large for a double", "10,1\n1e999,2\n", "Line 2: the frequency must be above 0 Hz."},
      {"level out of range", "10,1\n20,-1e6\n", "Line 2: the level must lie between -1000 dB and +1000 dB."},
      {"frequencies falling", "f,l\n10,1\n30,2\n20,3\n", "Line 4: the frequency is lower than the one on line 3."},
      {"one point", "f,l\n10,1\n", "Line 2: the file ends with 1 frequency; a trace needs at least two."},
      {"one frequency twice", "10,1\n10,2\n\n", "Line 3: the file ends with 1 frequency; a trace needs at least two."},
      {"a header alone", "Frequency,Level\n", "Line 1: the file ends with 0 frequencies; a trace needs at least two."},
      {"nothing", "", "Line 1: the file ends with 0 frequencies; a trace needs at least two."},
      {"no digit in a level", "10,1\n20,.\n", "Line 2: \".\" is not a number."},
      {"no digit before an exponent", "10,1\n.e3,2\n", "Line 2: \".e3\" is not a number."},
      {"an exponent alone", "10,1\n20,e5\n", "Line 2: \"e5\" is not a number."},
      {"a sign and a point", "10;1\n20;-,\n", "Line 2: \"-,\" is not a number."},
      {"a first row with a number is data, not a header", "1k,-3\n2000,-4\n3000,-5\n",
       "Line 1: \"1k\" is not a number."},
      {"a point alone in the first row", ".,-3\n10,1\n20,2\n", "Line 1: \".\" is not a number."},
      {"a tab inside a field reads as a blank", "10;1\n20;5\t6\n", "Line 2: \"5 6\" is not a number."},
      {"a long word is cut short", "10,1\n20,abcdefghijklmnopqrstuvwxyz0123\n",
       "Line 2: \"abcdefghijklmnopqrstuvwx...\" is not a number."},
  };
  for (const Case& c : cases) {
    const TTraceCsvRead r = ParseTraceCsv(c.text);
    EXPECT_EQ(r.error, c.error) << c.name;
    // Rows read before the faulty line are dropped too: a caller never gets half a table along
    // with an error.
    EXPECT_TRUE(r.points.empty()) << c.name;
  }
}

// An export says the output it was measured at and whether its levels are
// relative to it (for a table of an overlay alone, the overlay's); a table
// that does not says nothing.
TEST(ParseTraceCsv, ReadsTheLevelReferenceAndOutputAnExportNames) {
  struct Case {
    const char* text;
    bool reOutput;
    std::optional<double> outputDbv;
  };
  // The text gives volts while the result is in dB re 1 V: 0.500 Vrms becomes about -6.02.
  const double half = 20 * std::log10(0.5);
  // The reference may come from the # line or, without one, from "dB re output" in the header. An
  // output that is no number, or is 0 and so has no logarithm, leaves the value unset but does not
  // make the table fail.
  const Case cases[] = {
      {"# Output level: 0.500 Vrms\r\n# Level reference: dB re output\r\n"
       "Frequency (Hz),Live (dB re output),Overlay (dB re output)\r\n10,-1,\r\n20,-1,\r\n",
       true, half},
      {"# Output level: 0.500 Vrms\r\n# Level reference: dB re 1 V\r\nFrequency (Hz),Live (dB),Overlay (dB)\r\n"
       "10,-1,\r\n20,-1,\r\n",
       false, half},
      {"Frequency (Hz),Live (dB re output),Overlay (dB re output)\n10,-1,\n20,-1,\n", true, std::nullopt},
      {"# Output level: much\n10,-1\n20,-1\n", false, std::nullopt},
      {"# Output level: 0 Vrms\n10,-1\n20,-1\n", false, std::nullopt},
      {"10,-1\n20,-1\n", false, std::nullopt},
      // An overlay alone: the line names the overlay's own output.
      {"# Output level: 0.500 Vrms\r\n# Level reference: dB re output\r\n"
       "Frequency (Hz),Live (dB re output),Overlay (dB re output)\r\n10,,-1\r\n20,,-1\r\n",
       true, half},
  };
  for (const Case& c : cases) {
    const TTraceCsvRead t = ParseTraceCsv(c.text);
    ASSERT_EQ(t.error, "") << c.text;
    EXPECT_EQ(t.reOutput, c.reOutput) << c.text;
    // Must stop the test on a mismatch, since the next line dereferences the parsed value whenever
    // one is expected.
    ASSERT_EQ(t.outputDbv.has_value(), c.outputDbv.has_value()) << c.text;
    if (c.outputDbv) EXPECT_NEAR(*t.outputDbv, *c.outputDbv, 1e-12) << c.text;
  }
}

TEST(ParseTraceCsv, RefusesMoreThanItsPointLimit) {
  std::string text;
  for (size_t i = 1; i <= kMaxTraceCsvPoints + 1; ++i) text += std::to_string(i) + ",0\n";
  EXPECT_EQ(ParseTraceCsv(text).error, "Line 200001: more than 200000 points.");
}

TEST(TraceCsvText, WritesHeaderDotsAndEmptyFields) {
  const std::vector<TTraceRow> rows = {
      {10.5, -3.01234, std::nullopt},
      {1000.25, 30, -89.99999},
      {15000000.5, std::nullopt, 0.00001},
  };
  // Levels get five decimals (30 becomes 30.00000), frequencies only the digits they need and no
  // exponent. A missing level leaves its field empty, not 0, and keeps its comma so that the
  // columns stay in place.
  EXPECT_EQ(TraceCsvText(rows),
            "Frequency (Hz),Live (dB),Overlay (dB)\r\n"
            "10.5,-3.01234,\r\n"
            "1000.25,30.00000,-89.99999\r\n"
            "15000000.5,,0.00001\r\n");
}

TEST(TraceCsvText, ReadsBackExactly) {
  // Quantised frequencies have long expansions; levels are whole level units.
  std::vector<TTraceRow> rows;
  Points want;
  for (int i = 0; i < 50; ++i) {
    const double f = QuantizeFreq(10 * std::pow(1.3, i));
    // Runs from -90 dB to 95.11073 dB in steps of 3.77777 dB, so both signs and all five decimals
    // are used while staying within the parser's ±1000 dB.
    const int32_t units = -9000000 + 377777 * i;
    rows.push_back({f, units / 100000.0, std::nullopt});
    want.push_back({f, units / 100000.0});
  }
  const TTraceCsvRead back = ParseTraceCsv(TraceCsvText(rows));
  ASSERT_EQ(back.error, "");
  ASSERT_EQ(back.points.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    // Compared without tolerance: the text must carry enough digits to restore the very same
    // double. Levels are compared below as whole units of 0.00001 dB.
    EXPECT_EQ(back.points[i].freq, want[i].freq) << i;
    EXPECT_EQ(RoundInt(back.points[i].db * 100000), RoundInt(want[i].db * 100000)) << i;
  }
}

class TraceCsvFileTest : public ::testing::Test {
 protected:
  // Only builds the name; each test creates and removes its own file. A doubled slash does no harm
  // if the directory already ends in one.
  std::string Path(const char* name) const { return std::string(::testing::TempDir()) + "/" + name; }
};

TEST_F(TraceCsvFileTest, ReadsARegularFile) {
  const std::string p = Path("selvane_trace_ok.csv");
  FILE* f = std::fopen(p.c_str(), "w");
  ASSERT_TRUE(f);
  std::fputs("10,1\n20,2\n", f);
  // Closing flushes the buffered text; before that the reader could find an empty file.
  std::fclose(f);
  EXPECT_EQ(ReadTraceCsvFile(p).points, (Points{{10, 1}, {20, 2}}));
  std::remove(p.c_str());
}

TEST_F(TraceCsvFileTest, RefusesWhatItCannotOrShouldNotRead) {
  // A sparse file of 17 MB takes no disk space but must be refused unread.
  const std::string big = Path("selvane_trace_big.csv");
  const int fd = open(big.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // 17 << 20 is 17825792 bytes, just over the limit of 16777216. Extending by ftruncate writes no
  // data.
  ASSERT_EQ(ftruncate(fd, 17 << 20), 0);
  close(fd);
  EXPECT_EQ(ReadTraceCsvFile(big).error, "The file is larger than 16 MB; a trace table is far smaller.");
  std::remove(big.c_str());

  const std::string fifo = Path("selvane_trace_fifo.csv");
  // A pipe left by an interrupted run would make mkfifo fail.
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Nobody opens the pipe for writing, so an ordinary blocking open for reading would wait
  // forever.
  EXPECT_EQ(ReadTraceCsvFile(fifo).error, "Not a regular file.");  // and does not hang
  std::remove(fifo.c_str());

  EXPECT_EQ(ReadTraceCsvFile(::testing::TempDir()).error, "Not a regular file.");
  // Here the message is the system's own text for a missing path.
  EXPECT_EQ(ReadTraceCsvFile(Path("no_such_dir/x.csv")).error, "No such file or directory");
}

}  // namespace
}  // namespace selvane
