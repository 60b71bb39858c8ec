#include "graph/picture_files.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace selvane {
namespace {

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

TEST(Bmp, HeaderOfA709x369Picture) {
  const int w = 709, h = 369;
  std::vector<uint8_t> pixels(4u * w * h);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
  const std::vector<uint8_t> b = EncodeBmp(pixels.data(), w, h, 4u * w);
  ASSERT_EQ(b.size(), 1046538u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(Le32(b, 2), 1046538u);
  EXPECT_EQ(Le32(b, 6), 0u);
  EXPECT_EQ(Le32(b, 10), 54u);
  EXPECT_EQ(Le32(b, 14), 40u);
  EXPECT_EQ(Le32(b, 18), 709u);
  EXPECT_EQ(static_cast<int32_t>(Le32(b, 22)), -369);
  EXPECT_EQ(b[26] | (b[27] << 8), 1);
  EXPECT_EQ(b[28] | (b[29] << 8), 32);
  EXPECT_EQ(Le32(b, 30), 0u);
  EXPECT_EQ(Le32(b, 34), 4u * w * h);
  for (size_t at = 38; at < 54; ++at) EXPECT_EQ(b[at], 0) << at;
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), b.begin() + 54));  // top row first
}

TEST(Bmp, RowsFollowTheStride) {
  const uint8_t rows[2][12] = {{1, 2, 3, 4, 5, 6, 7, 8, 99, 99, 99, 99}, {9, 10, 11, 12, 13, 14, 15, 16, 99, 99, 99, 99}};
  const std::vector<uint8_t> b = EncodeBmp(&rows[0][0], 2, 2, 12);
  ASSERT_EQ(b.size(), 54u + 16u);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 54, b.end()),
            (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
}

class AtomicWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("pict-" + std::to_string(getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    chmod(dir_.c_str(), 0755);
    std::filesystem::remove_all(dir_);
  }
  static std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path dir_;
};

TEST_F(AtomicWriteTest, CreatesAndReplacesWithoutLeavingTemporaries) {
  const std::string path = (dir_ / "Picture.png").string();
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(path, {'o', 'l', 'd'}, error)) << error;
  ASSERT_TRUE(WriteFileAtomically(path, {'n', 'e', 'w', '!'}, error)) << error;
  EXPECT_EQ(Read(path), "new!");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

TEST_F(AtomicWriteTest, MissingDirectoryFailsWithAReason) {
  std::string error;
  EXPECT_FALSE(WriteFileAtomically((dir_ / "no" / "such.bmp").string(), {1, 2, 3}, error));
  EXPECT_FALSE(error.empty());
}

TEST_F(AtomicWriteTest, ReadOnlyDirectoryLeavesTheOldFileIntact) {
  const std::filesystem::path path = dir_ / "Picture.bmp";
  std::ofstream(path) << "old picture";
  chmod(path.c_str(), 0644);
  chmod(dir_.c_str(), 0555);
  // The superuser writes anywhere: the attempt is made by an ordinary user.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    std::string error;
    const bool ok = WriteFileAtomically(path.string(), std::vector<uint8_t>(1000, 7), error);
    _exit(ok ? 1 : (error.empty() ? 2 : 0));
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write succeeded, 2: no reason given, 3: could not drop root";
  EXPECT_EQ(Read(path), "old picture");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

}  // namespace
}  // namespace selvane
