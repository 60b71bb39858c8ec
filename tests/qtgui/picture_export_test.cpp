// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtgui/picture_export.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>

#include <gtest/gtest.h>

#include "qtgui/fra_render.h"
#include "support/recording_dialogs.h"

namespace selvane {
namespace {

class PictureExportTest : public ::testing::Test {
 protected:
  PictureExportTest() : bitmap(screen) {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("export-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    bitmap.SetFont(GraphLabelFont());
    bitmap.ResizeScreen(709, 369);
  }
  ~PictureExportTest() override { std::filesystem::remove_all(dir_); }
  std::string Save(const std::string& name, int filter) {
    const std::string path = (dir_ / name).string();
    dialogs.saveAs = TSaveChoice{path, filter};
    SaveScrClick(dialogs, bitmap);
    return path;
  }
  static std::string Head(const std::string& path, size_t n) {
    std::ifstream in(path, std::ios::binary);
    std::string s(n, '\0');
    in.read(s.data(), static_cast<std::streamsize>(n));
    return s.substr(0, static_cast<size_t>(in.gcount()));
  }
  TFRAScreen screen;
  TFRABitmap bitmap;
  test::TRecordingDialogs dialogs;
  std::filesystem::path dir_;
};

// A typed extension of an offered format decides it, in any case; any other
// name is written in the filter's format with its extension appended.
TEST_F(PictureExportTest, TheTypedExtensionElseTheFilterDecidesTheFormat) {
  struct TCase {
    const char* typed;
    int filter;
    const char* written;  // the file's name
    std::string head;
  };
  const TCase cases[] = {
      {"pic.svg", 1, "pic.svg", "<?xml"},       {"pic.PDF", 1, "pic.PDF", "%PDF"},
      {"pic.bmp", 3, "pic.bmp", "BM"},          {"pic.png", 2, "pic.png", std::string("\x89PNG", 4)},
      {"pic.foo", 2, "pic.foo.bmp", "BM"},      {"pic", 4, "pic.pdf", "%PDF"},
      {"v1.2/pic", 3, "v1.2/pic.svg", "<?xml"},
  };
  std::filesystem::create_directories(dir_ / "v1.2");
  for (const TCase& c : cases) {
    Save(c.typed, c.filter);
    const std::string path = (dir_ / c.written).string();
    EXPECT_EQ(Head(path, c.head.size()), c.head) << c.typed << " under filter " << c.filter;
    if (std::string(c.typed) != c.written) {
      EXPECT_FALSE(std::filesystem::exists(dir_ / c.typed)) << c.typed;
    }
  }
  // The BMP holds the bitmap's own pixels.
  const std::string bmp = (dir_ / "pic.bmp").string();
  EXPECT_EQ(std::filesystem::file_size(bmp), 1046538u);
  QImage back(QString::fromStdString(bmp), "BMP");
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), bitmap.Bitmap());
}

// The dialog asked about the name as typed; a file under the name with the
// extension added is replaced only when the user says so.
TEST_F(PictureExportTest, AFileUnderTheExtendedNameIsReplacedOnlyWhenAskedAndAnswered) {
  const std::filesystem::path kept = dir_ / "pic.png";
  { std::ofstream(kept) << "old"; }
  dialogs.answers = {false};
  Save("pic", 1);
  EXPECT_EQ(Head(kept.string(), 8), "old");
  ASSERT_FALSE(dialogs.Texts().empty());
  EXPECT_NE(dialogs.Texts().back().find("already exists"), std::string::npos) << dialogs.Texts().back();
  dialogs.answers = {true};
  Save("pic", 1);
  EXPECT_EQ(Head(kept.string(), 4), std::string("\x89PNG", 4));
}

TEST_F(PictureExportTest, PngReadsBackWithTheSamePixels) {
  const std::string path = Save("graph.png", 1);
  EXPECT_EQ(Head(path, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  QImage back(QString::fromStdString(path), "PNG");
  ASSERT_FALSE(back.isNull());
  EXPECT_FALSE(back.hasAlphaChannel());
  EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), bitmap.Bitmap());
  EXPECT_TRUE(dialogs.Texts().size() == 1);  // the dialog only, no error
}

TEST_F(PictureExportTest, FailureIsShownWithTheFileName) {
  const std::string path = Save("missing/graph.png", 1);
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1].caption, "Error");
  EXPECT_NE(dialogs.shown[1].text.find(path), std::string::npos);
  EXPECT_NE(dialogs.shown[1].text.find("No such file or directory"), std::string::npos);
}

// The dialog asks before replacing a file, not before following a link to
// nothing; the save refuses that link rather than create its target unasked.
TEST_F(PictureExportTest, ALinkToNothingIsRefusedAndCreatesNothing) {
  std::filesystem::create_symlink("elsewhere.png", dir_ / "graph.png");
  const std::string path = Save("graph.png", 1);
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1].caption, "Error");
  EXPECT_EQ(dialogs.shown[1].text,
            "Cannot save the picture to " + path + ":\r\nA symbolic link to a file that does not exist");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "elsewhere.png"));
}

TEST_F(PictureExportTest, FailedPngEncodingKeepsTheOldFile) {
  const std::string path = (dir_ / "graph.png").string();
  std::ofstream(path) << "old picture";
  dialogs.saveAs = TSaveChoice{path, 1};
  SaveScrClick(dialogs, QImage(), {});  // the encoder refuses a null image
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1].caption, "Error");
  EXPECT_NE(dialogs.shown[1].text.find(path), std::string::npos);
  EXPECT_EQ(Head(path, 100), "old picture");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

// The vector pictures come from the frame's calls: the SVG holds the
// trace's polyline, vertex for vertex, and the labels as text.
TEST_F(PictureExportTest, SvgHoldsTheTraceAndTheLabels) {
  TChannel& live = screen.Channels[0];
  live.Data = NewChBuffer(201, 0);
  for (int k = 0; k < 201; ++k) live.Data->Set(k, -2000000 - (k % 7) * 300000);
  live.StartFreq = screen.Markers[1].Freq.load();
  live.StopFreq = screen.Markers[2].Freq.load();
  live.Visible = true;
  TChannel& overlay = screen.Channels[1];  // over the same range: two XOR'd marks
  overlay.Data = live.Data;
  overlay.StartFreq = live.StartFreq.load();
  overlay.StopFreq = live.StopFreq.load();
  overlay.Visible = true;
  screen.ShowCursors(true, true);
  bitmap.RenderScreen();
  std::vector<QString> texts;
  std::vector<TPixel> trace;
  for (const TDrawList* list : bitmap.Drawing())
    for (size_t i = 0; i < list->Size(); ++i) {
      const TDrawOp& op = (*list)[i];
      if (op.kind == TDrawOp::Kind::Text) texts.push_back(op.text);
      if (op.kind == TDrawOp::Kind::Polyline) trace = op.points;
    }
  ASSERT_EQ(trace.size(), 201u);

  const std::string path = Save("graph.svg", 3);
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&file);
  std::vector<QString> svgTexts;
  std::vector<QString> polylines;
  QString viewBox, fill, rangeMark;
  // The range line's middle, where the two traces' XOR'd range marks meet.
  const int markX = (screen.PlotLeft + screen.PlotRight) / 2, markY = screen.RangeLineY;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const QXmlStreamAttributes a = xml.attributes();
    if (xml.name() == QLatin1String("g") && a.hasAttribute("fill")) fill = a.value("fill").toString();
    if (xml.name() == QLatin1String("rect") && a.value("y").toInt() == markY && a.value("height").toInt() == 1 &&
        a.value("x").toInt() <= markX && a.value("x").toInt() + a.value("width").toInt() > markX)
      rangeMark = fill;  // the last one painted there shows
    if (xml.name() == QLatin1String("svg")) viewBox = xml.attributes().value("viewBox").toString();
    if (xml.name() == QLatin1String("polyline")) polylines.push_back(xml.attributes().value("points").toString());
    if (xml.name() == QLatin1String("text")) svgTexts.push_back(xml.readElementText());
  }
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(viewBox, "0 0 709 369");
  // The XOR'd marks in the colour the screen shows.
  EXPECT_EQ(rangeMark.toStdString(), QColor(bitmap.Bitmap().pixel(markX, markY)).name().toStdString());
  // Each label drawn, as text.
  for (const QString& t : texts)
    EXPECT_NE(std::find(svgTexts.begin(), svgTexts.end(), t), svgTexts.end()) << t.toStdString();
  // The trace through its vertices' pixel centres, in order.
  QString want;
  for (const TPixel& v : trace) want += QString("%1.5,%2.5 ").arg(v.x).arg(v.y);
  EXPECT_NE(std::find_if(polylines.begin(), polylines.end(),
                         [&](const QString& p) { return p.trimmed() == want.trimmed(); }),
            polylines.end());
  EXPECT_EQ(dialogs.shown.size(), 1u);  // the dialog only, no error
}

// The PDF: one page, as wide against its height as the picture, at a 2 x 1
// picture too.
TEST_F(PictureExportTest, PdfIsOnePageOfThePicturesAspect) {
  const struct { int w, h; } sizes[] = {{709, 369}, {1600, 800}};
  for (const auto& size : sizes) {
    bitmap.ResizeScreen(size.w, size.h);
    const std::string path = Save("graph.pdf", 4);
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page/") +
                  pdf.count("/Type /Page "),
              1);
    const QRegularExpressionMatch box =
        QRegularExpression(R"(/MediaBox \[0 0 ([0-9.]+) ([0-9.]+)\])").match(QString::fromLatin1(pdf));
    ASSERT_TRUE(box.hasMatch());
    EXPECT_NEAR(box.captured(1).toDouble() / box.captured(2).toDouble(), double(size.w) / size.h, 1e-9) << size.w;
  }
  EXPECT_EQ(dialogs.shown.size(), 2u);  // the dialogs only, no error
}

TEST_F(PictureExportTest, CancelWritesNothing) {
  dialogs.saveAs.reset();
  SaveScrClick(dialogs, bitmap);
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

}  // namespace
}  // namespace selvane
