// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtgui/picture_export.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "qtgui/fra_render.h"
#include "support/recording_dialogs.h"

namespace selvane {
namespace {

class PictureExportTest : public ::testing::Test {
 protected:
  PictureExportTest() : bitmap(screen) {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("export-" + std::to_string(getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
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

TEST_F(PictureExportTest, TheFilterDecidesTheFormat) {
  const std::string path = Save("graph.png", 2);
  EXPECT_EQ(Head(path, 2), "BM");
  EXPECT_EQ(std::filesystem::file_size(path), 1046538u);
  QImage back(QString::fromStdString(path), "BMP");
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), bitmap.Bitmap());
}

TEST_F(PictureExportTest, PngReadsBackWithTheSamePixels) {
  const std::string path = Save("graph.bmp", 1);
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

TEST_F(PictureExportTest, CancelWritesNothing) {
  dialogs.saveAs.reset();
  SaveScrClick(dialogs, bitmap);
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

}  // namespace
}  // namespace selvane
