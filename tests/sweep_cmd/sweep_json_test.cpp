// SPDX-License-Identifier: GPL-3.0-or-later
// selvane-sweep --json read back by a JSON parser (Qt's, as a script's
// would): one object with the settings, the peak, the levels at --at, the
// mask's verdict and the result.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "support/sweep_command_fixture.h"

namespace selvane {
namespace {

QJsonObject RunJson(const std::vector<std::string>& args, int& status) {
  test::TSweepCommandFixture c;
  const test::TSweepCommandRun r = c.Run(args);
  status = r.status;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line";
  QJsonParseError e{};
  const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &e);
  EXPECT_EQ(e.error, QJsonParseError::NoError) << e.errorString().toStdString() << " in " << r.out;
  EXPECT_TRUE(d.isObject());
  return d.object();
}

TEST(SweepJson, AnRlcBandPassReadsBackAsMeasured) {
  const std::string dir = ::testing::TempDir(), tag = std::to_string(getpid());
  const std::string out = dir + "/sweep_json_" + tag + ".csv", mask = dir + "/sweep_json_mask_" + tag + ".csv";
  std::ofstream(mask) << "Frequency (Hz),Upper (dB),Lower (dB)\n7000,1,-6\n14000,1,-6\n";
  int status = -1;
  const QJsonObject j = RunJson({"--bench", "--dut", "rlc", "--q", "2", "--time", "20", "--at", "10k,100", "--limits",
                                 mask, "--json", "--out", out},
                                status);
  EXPECT_EQ(status, 0);
  const QJsonObject s = j["settings"].toObject();
  EXPECT_NEAR(s["start_hz"].toDouble(), 10.058, 0.001);
  EXPECT_NEAR(s["stop_hz"].toDouble(), 15e6, 0.1);
  EXPECT_EQ(s["sweep_time_s"].toInt(), 20);
  EXPECT_EQ(s["points"].toInt(), 401);
  EXPECT_NEAR(s["output_vrms"].toDouble(), 1.0, 0.001);
  EXPECT_FALSE(s["probe"].toBool());
  EXPECT_EQ(s["level_reference"].toString(), "dB re 1 V");
  EXPECT_TRUE(s["compensation"].isNull());
  EXPECT_EQ(s["limits"].toString().toStdString(), mask);
  EXPECT_EQ(s["out"].toString().toStdString(), out);
  EXPECT_TRUE(s["bench"].toBool());

  // The band-pass: unity at 10 kHz, bandwidth 5 kHz.
  const QJsonObject p = j["peak"].toObject();
  EXPECT_NEAR(p["max_db"].toDouble(), 0, 0.5);
  EXPECT_NEAR(p["f0_hz"].toDouble(), 10000, 500);
  EXPECT_NEAR(p["bw_hz"].toDouble(), 5000, 500);
  EXPECT_NEAR(p["q"].toDouble(), 2, 0.2);
  EXPECT_TRUE(p["trusted"].toBool());

  const QJsonArray at = j["at"].toArray();
  ASSERT_EQ(at.size(), 2);
  EXPECT_EQ(at[0].toObject()["hz"].toDouble(), 10000);
  EXPECT_NEAR(at[0].toObject()["db"].toDouble(), 0, 0.5);
  // 100 Hz is two decades below: -20 log10(2 x (100 - 1)) ... about -46 dB.
  EXPECT_NEAR(at[1].toObject()["db"].toDouble(), -40.0, 6.5);

  const QJsonObject m = j["mask"].toObject();
  EXPECT_EQ(m["result"].toString().toStdString(), "PASS");
  EXPECT_GT(m["worst_margin_db"].toDouble(), 0);
  EXPECT_GT(m["points_checked"].toInt(), 10);
  EXPECT_EQ(m["points_outside"].toInt(), 0);
  EXPECT_EQ(j["result"].toString().toStdString(), "PASS");

  // A failing unit, and one without a mask.
  const QJsonObject f = RunJson(
      {"--bench", "--dut", "rlc", "--q", "5", "--time", "2", "--limits", mask, "--json", "--out", out}, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(f["mask"].toObject()["result"].toString().toStdString(), "FAIL");
  EXPECT_LT(f["mask"].toObject()["worst_margin_db"].toDouble(), 0);
  EXPECT_EQ(f["result"].toString().toStdString(), "FAIL");
  const QJsonObject d = RunJson({"--bench", "--time", "1", "--json", "--out", out}, status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(d["mask"].isNull());
  EXPECT_EQ(d["result"].toString().toStdString(), "done");
  EXPECT_EQ(d["at"].toArray().size(), 0);
  std::remove(out.c_str());
  std::remove(mask.c_str());
}

// Too few points across the band: only bounds are known, and the JSON says
// so (the measured band through the meter is wider, Q lower, than the true).
TEST(SweepJson, AnUntrustedPeakGivesBoundsNotValues) {
  const std::string out = ::testing::TempDir() + "/sweep_json_bounds_" + std::to_string(getpid()) + ".csv";
  int status = -1;
  const QJsonObject p = RunJson({"--bench", "--dut", "rlc", "--q", "20", "--time", "2", "--json", "--out", out},
                                status)["peak"]
                            .toObject();
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(p["trusted"].toBool());
  EXPECT_TRUE(p["bw_hz"].isNull());
  EXPECT_TRUE(p["q"].isNull());
  // The true band is 500 Hz wide, Q 20: the bounds hold.
  EXPECT_GE(p["bw_hz_below"].toDouble(), 500);
  EXPECT_GT(p["q_above"].toDouble(), 0);
  EXPECT_LE(p["q_above"].toDouble(), 20);
  EXPECT_TRUE(p["f0_hz"].isDouble());
  // Its crossings lie outside the true ones by as much as the band is wide.
  EXPECT_TRUE(p["low_3db_hz"].isNull());
  EXPECT_TRUE(p["high_3db_hz"].isNull());
  const QJsonObject t = RunJson({"--bench", "--dut", "rlc", "--q", "2", "--time", "20", "--json", "--out", out},
                                status)["peak"]
                            .toObject();
  EXPECT_TRUE(t["trusted"].toBool());
  EXPECT_TRUE(t["bw_hz_below"].isNull());
  EXPECT_TRUE(t["q_above"].isNull());
  EXPECT_TRUE(t["q"].isDouble());
  // A trusted crossing carries the digits it supports: within its last digit
  // or so of the circuit's, 7808 and 12808 Hz for Q 2 at 10 kHz.
  EXPECT_NEAR(t["low_3db_hz"].toDouble(), 7808, 7808 * 0.01);
  EXPECT_NEAR(t["high_3db_hz"].toDouble(), 12808, 12808 * 0.01);
  std::remove(out.c_str());
}

// The last digit a figure carries is the leading digit of its uncertainty.
void ExpectDigitsOfItsUncertainty(double v, double u) {
  ASSERT_GT(u, 0);
  const double place = std::pow(10.0, std::floor(std::log10(u)));
  EXPECT_NEAR(v / place, std::round(v / place), 1e-6) << v << " with " << u;
}

// The fit of the resonance stands beside the crossings: from the default
// sweep a Q 5 band-pass reads Q 5 where its crossings give only a bound;
// a peak too sharp for even the fit has none and says why.
TEST(SweepJson, TheFitStandsBesideTheCrossings) {
  const std::string out = ::testing::TempDir() + "/sweep_json_fit_" + std::to_string(getpid()) + ".csv";
  int status = -1;
  const QJsonObject p = RunJson({"--bench", "--dut", "rlc", "--q", "5", "--noise", "1.5", "--json", "--out", out},
                                status)["peak"]
                            .toObject();
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(p["trusted"].toBool());
  const QJsonObject fit = p["fit"].toObject();
  ASSERT_FALSE(fit.isEmpty());
  EXPECT_TRUE(p["fit_note"].isNull());
  struct Figure {
    const char* name;
    const char* uncertainty;
    double truth;
  };
  for (const Figure c : {Figure{"f0_hz", "f0_uncertainty_hz", 10000}, Figure{"bw_hz", "bw_uncertainty_hz", 2000},
                         Figure{"q", "q_uncertainty", 5}}) {
    SCOPED_TRACE(c.name);
    const double v = fit[c.name].toDouble(), u = fit[c.uncertainty].toDouble();
    EXPECT_NEAR(v, c.truth, 1.5 * u + 1.5 * std::pow(10.0, std::floor(std::log10(u))));
    EXPECT_LT(u, 0.02 * c.truth);
    ExpectDigitsOfItsUncertainty(v, u);
    // One digit, as Peak's percentage stands for it.
    const double place = std::pow(10.0, std::floor(std::log10(u)));
    EXPECT_NEAR(u / place, std::round(u / place), 1e-6) << u;
  }
  EXPECT_NEAR(fit["top_db"].toDouble(), 0, 0.05);
  EXPECT_GE(fit["top_uncertainty_db"].toDouble(), 0.01);
  EXPECT_GE(fit["points"].toInt(), 7);

  const QJsonObject sharp = RunJson({"--bench", "--dut", "rlc", "--q", "100", "--time", "2", "--json", "--out", out},
                                    status)["peak"]
                                .toObject();
  EXPECT_TRUE(sharp["fit"].isNull());
  EXPECT_EQ(sharp["fit_note"].toString().toStdString(),
            "Too few points around the peak for a fit. Narrow the range or sweep longer.");
  std::remove(out.c_str());
}

// A file name in another encoding than UTF-8: its bytes that are no UTF-8
// become U+FFFD, well-formed UTF-8 stays, and the object parses.
TEST(SweepJson, AFileNameThatIsNoUtf8StillParses) {
  const std::string base = ::testing::TempDir() + "/sweep_json_" + std::to_string(getpid());
  const std::string name = base + "_caf\xe9_\xc3_\xed\xa0\x80_\xc3\xa9.csv";
  int status = -1;
  const QJsonObject j = RunJson({"--bench", "--time", "1", "--json", "--out", name}, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(j["settings"].toObject()["out"].toString(),
            QString::fromStdString(base) +
                QString::fromUtf8("_caf\xef\xbf\xbd_\xef\xbf\xbd_\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd_\xc3\xa9.csv"));
  std::remove(name.c_str());
}

}  // namespace
}  // namespace selvane
