// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/picture_files.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <gtest/gtest.h>

namespace selvane {
namespace {

// Checks the BMP encoder byte by byte in memory, and the atomic file writer against a real file
// system. The writer's tests share a fixture that gives each a scratch folder. They put an old
// file, link or obstacle there, call the writer, then look at what is left: content, permission
// bits, owner, number of entries and open descriptors. Tests that need an ordinary user's rights
// or a process limit make the attempt in a forked child, which answers through its exit code while
// the parent examines the folder.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  // The top byte is widened before its shift: as a plain int, 128 or more shifted by 24 would
  // reach the sign bit. Bytes 0A F8 0F 00 give 0x0FF80A = 1046538.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

TEST(Bmp, HeaderOfA709x369Picture) {
  const int w = 709, h = 369;
  std::vector<uint8_t> pixels(4u * w * h);
  // The pattern repeats after 256 bytes and a row is 2836 = 11 * 256 + 20 bytes, so neighbouring
  // rows start 140 apart in value and a swapped or flipped row shows up in the final comparison.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
  const std::vector<uint8_t> b = EncodeBmp(pixels.data(), w, h, 4u * w);
  // 4 * 709 * 369 = 1046484 pixel bytes, plus 14 bytes of file header and 40 of info header.
  // ASSERT, because the reads below index into the buffer unchecked.
  ASSERT_EQ(b.size(), 1046538u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(Le32(b, 2), 1046538u);
  EXPECT_EQ(Le32(b, 6), 0u);
  EXPECT_EQ(Le32(b, 10), 54u);
  EXPECT_EQ(Le32(b, 14), 40u);
  EXPECT_EQ(Le32(b, 18), 709u);
  // A negative height marks the rows as stored top first; with +369 a viewer would show the same
  // bytes upside down.
  EXPECT_EQ(static_cast<int32_t>(Le32(b, 22)), -369);
  EXPECT_EQ(b[26] | (b[27] << 8), 1);
  EXPECT_EQ(b[28] | (b[29] << 8), 32);
  EXPECT_EQ(Le32(b, 30), 0u);
  EXPECT_EQ(Le32(b, 34), 4u * w * h);
  for (size_t at = 38; at < 54; ++at) EXPECT_EQ(b[at], 0) << at;
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), b.begin() + 54));  // top row first
}

// A row here has 2 * 4 = 8 bytes of pixels in a stride of 12. The four 99s are padding: one of
// them in the output would mean the encoder copied by stride instead of by width.
TEST(Bmp, RowsFollowTheStride) {
  const uint8_t rows[2][12] = {{1, 2, 3, 4, 5, 6, 7, 8, 99, 99, 99, 99},
                               {9, 10, 11, 12, 13, 14, 15, 16, 99, 99, 99, 99}};
  const std::vector<uint8_t> b = EncodeBmp(&rows[0][0], 2, 2, 12);
  ASSERT_EQ(b.size(), 54u + 16u);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 54, b.end()),
            (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
}

class AtomicWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep test processes running at the same time out of each
    // other's folders.
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("pict-" + std::to_string(getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a run that died before TearDown may have left a folder of this
    // name, and its files would upset the entry counts.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // One test takes write permission off the folder, and without it an ordinary user could not
    // delete the entries inside.
    chmod(dir_.c_str(), 0755);
    std::filesystem::remove_all(dir_);
  }
  // A file that cannot be opened reads as an empty string, so a comparison with the expected
  // content fails without a separate check.
  static std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The mask keeps the setuid, setgid and sticky bits as well as the nine permission bits. A
  // failed stat gives 0; links are followed.
  static mode_t ModeOf(const std::filesystem::path& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  // The count includes the descriptor that lists the folder itself, so it means something only
  // when compared with another count taken the same way.
  static int OpenDescriptors() {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
  }
  // Names starting with a dot are counted too, so a hidden temporary would not go unnoticed.
  // Subfolders count as one entry and are not entered.
  size_t Entries() const { return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir_), {})); }
  // Runs `body` in a child process, as an ordinary user when this one is the
  // superuser (who writes anywhere); its exit code, or -1 if it did not exit.
  static int InChild(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
      // The group goes first: once the user id is dropped, the process may no longer change its
      // group. Exit code 100 keeps this failure apart from the codes the bodies return.
      if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
      // _exit ends the child here. Returning would let it carry on as a second copy of the test
      // program, with its own TearDown deleting the folder under the parent.
      _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
  // The unnamed stream closes at the end of the statement, so the content is in the file before
  // the fork.
  std::ofstream(path) << "old picture";
  chmod(path.c_str(), 0644);
  // With 0555 no entry can be created or renamed in the folder, while the child can still enter it
  // and reach the file.
  chmod(dir_.c_str(), 0555);
  // The superuser writes anywhere: the attempt is made by an ordinary user.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    std::string error;
    const bool ok = WriteFileAtomically(path.string(), std::vector<uint8_t>(1000, 7), error);
    // An expectation failing in the child would be recorded only in the child's memory, so the
    // outcome travels as the exit code.
    _exit(ok ? 1 : (error.empty() ? 2 : 0));
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write succeeded, 2: no reason given, 3: could not drop root";
  EXPECT_EQ(Read(path), "old picture");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

// Only the permission bits carry over: a setuid, setgid or sticky bit on the
// old file is not given to the new one.
TEST_F(AtomicWriteTest, ReplacementKeepsTheOldFilesPermissionBits) {
  struct Case {
    mode_t old, kept;
  };
  // 0620 also shows that the umask is not applied to a replacement: under 022 it would come out as
  // 0600.
  const Case cases[] = {{0600, 0600},  {0640, 0640},  {0620, 0620},  {0755, 0755},
                        {06755, 0755}, {04755, 0755}, {02750, 0750}, {01644, 0644}};
  for (const Case& c : cases) {
    const std::filesystem::path path = dir_ / "Picture.png";
    std::filesystem::remove(path);
    std::ofstream(path) << "old";
    ASSERT_EQ(chmod(path.c_str(), c.old), 0);
    // A system may drop special bits from a chmod without an error; the case would then prove
    // nothing about them.
    ASSERT_EQ(ModeOf(path), c.old);
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path.string(), std::string_view("new"), error))
        << std::oct << c.old << " " << error;
    EXPECT_EQ(Read(path), "new");
    EXPECT_EQ(ModeOf(path), c.kept) << std::oct << c.old;
  }
}

TEST_F(AtomicWriteTest, NewFileGetsTheUmasksDefault) {
  for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    // The mask appears in decimal, 022 as "new-18.bmp". A name for each mask matters, since an
    // existing file would pass on its old bits instead.
    const std::filesystem::path path = dir_ / ("new-" + std::to_string(mask) + ".bmp");
    const mode_t saved = umask(mask);
    std::string error;
    const bool ok = WriteFileAtomically(path.string(), std::string_view("x"), error);
    // This call both reads the current mask and restores the saved one. It comes before the
    // ASSERT, which could otherwise leave the test's mask set for later tests.
    EXPECT_EQ(umask(saved), mask);  // left as it was
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ModeOf(path), 0666 & ~mask) << std::oct << mask;
  }
}

TEST_F(AtomicWriteTest, SuperuserReplacementKeepsTheOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser can make a file of another owner";
  const std::filesystem::path path = dir_ / "theirs.png";
  std::ofstream(path) << "old";
  // A replacement is a new file and would belong to the superuser, unless the writer hands it to
  // the old owner and group.
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(path.string(), std::string_view("new"), error)) << error;
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
}

TEST_F(AtomicWriteTest, SymbolicLinksAreWrittenThrough) {
  std::filesystem::create_directories(dir_ / "real");
  struct Case {
    const char* name;
    std::filesystem::path link, linkTo, target;
  };
  // Order matters: "chain.png" points to the "abs.png" made by the first case. Relative targets
  // count from the link's own folder, so "real/b.png" must not be looked up from the working
  // directory.
  const Case cases[] = {
      {"absolute link", dir_ / "abs.png", dir_ / "real" / "a.png", dir_ / "real" / "a.png"},
      {"relative link", dir_ / "rel.png", "real/b.png", dir_ / "real" / "b.png"},
      {"link to a link", dir_ / "chain.png", "abs.png", dir_ / "real" / "a.png"},
      {"link through a linked folder", dir_ / "via.png", "view/c.png", dir_ / "real" / "c.png"},
  };
  std::filesystem::create_directory_symlink("real", dir_ / "view");
  for (const Case& c : cases) {
    std::ofstream(c.target) << "old";
    std::filesystem::create_symlink(c.linkTo, c.link);
    std::string error;
    // The content is the case's own name, so what an earlier case left in a shared target cannot
    // pass for this write.
    ASSERT_TRUE(WriteFileAtomically(c.link.string(), std::string_view(c.name), error)) << c.name << ": " << error;
    EXPECT_TRUE(std::filesystem::is_symlink(c.link)) << c.name;
    EXPECT_EQ(std::filesystem::read_symlink(c.link), c.linkTo) << c.name;
    EXPECT_EQ(Read(c.target), c.name) << c.name;
  }
  // Four cases but three files, as the first and third both end at a.png.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "real"), {}), 3);  // no temporaries
}

TEST_F(AtomicWriteTest, NamesUpToTheSystemLimit) {
  // 255 bytes is the usual longest file name on Linux. A temporary named by adding a suffix to the
  // target's name would be too long here, although the target itself is allowed.
  for (size_t length : {size_t{254}, size_t{255}}) {
    const std::filesystem::path path = dir_ / (std::string(length - 4, 'n') + ".bmp");
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path.string(), std::string_view("long"), error)) << length << ": " << error;
    EXPECT_EQ(Read(path), "long");
  }
  EXPECT_EQ(Entries(), 2u);
}

// Each failure: the reason, the old content where there was one, no temporary
// and no descriptor left open.
TEST_F(AtomicWriteTest, FailuresLeaveNothingBehind) {
  const std::filesystem::path file = dir_ / "Picture.bmp";
  struct Case {
    const char* name;
    std::function<void()> make;
    std::filesystem::path target;
    const char* reason;
  };
  const Case cases[] = {
      {"the rename fails: a folder of that name",
       [&] { std::filesystem::create_directories(dir_ / "folder" / "inside"); }, dir_ / "folder", "Is a directory"},
      {"a pipe is never replaced", [&] { ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0644), 0); }, dir_ / "pipe",
       "Not a regular file"},
      {"missing folder", [] {}, dir_ / "no" / "such.bmp", "No such file or directory"},
      {"a link in a loop", [&] { std::filesystem::create_symlink("loop.png", dir_ / "loop.png"); }, dir_ / "loop.png",
       "Too many levels of symbolic links"},
      // Writing through would create gone.png, which no overwrite question asked about.
      {"a link to nothing", [&] { std::filesystem::create_symlink("gone.png", dir_ / "dangling.png"); },
       dir_ / "dangling.png", "A symbolic link to a file that does not exist"},
      {"a link to nothing in a missing folder",
       [&] { std::filesystem::create_symlink(dir_ / "none" / "gone.png", dir_ / "nowhere.png"); }, dir_ / "nowhere.png",
       "A symbolic link to a file that does not exist"},
  };
  std::ofstream(file) << "old picture";
  for (const Case& c : cases) {
    c.make();
    // Counted after make(), so the obstacle it creates is not taken for something the writer left
    // behind.
    const size_t entries = Entries();
    const int descriptors = OpenDescriptors();
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(c.target.string(), std::vector<uint8_t>(5000, 9), error)) << c.name;
    EXPECT_EQ(error, c.reason) << c.name;
    EXPECT_EQ(Entries(), entries) << c.name;
    EXPECT_EQ(OpenDescriptors(), descriptors) << c.name;
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "folder" / "inside"));
  EXPECT_TRUE(std::filesystem::is_fifo(dir_ / "pipe"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "dangling.png"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "gone.png"));
  EXPECT_EQ(Read(file), "old picture");
}

// In a sticky folder open by all (/tmp), the kernel follows a link only for
// its owner or the folder's: another user's link there is refused, as an
// open() would be, and the file it names is not touched.
TEST_F(AtomicWriteTest, AnotherUsersLinkInAStickyFolderIsNotFollowed) {
  std::ifstream setting("/proc/sys/fs/protected_symlinks");
  int protectedLinks = 0;
  // An unreadable setting also skips the test: the extraction fails and the remaining conditions
  // are not evaluated.
  if (!(setting >> protectedLinks) || protectedLinks != 1 || geteuid() != 0)
    GTEST_SKIP() << "needs the kernel's link protection on and the superuser to make another user's link";
  const std::filesystem::path shared = dir_ / "shared", victim = dir_ / "victim.png", link = shared / "Picture.png";
  std::filesystem::create_directories(shared);
  // Set by chmod because the umask would take write permission for others off a newly created
  // folder.
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  std::ofstream(victim) << "old picture";
  ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
  // lchown changes the link itself; chown would follow it and give away the victim. The link now
  // belongs to 65534 while the folder and the caller are user 0, which is the combination the
  // kernel refuses.
  ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(link.string(), std::string_view("new"), error));
  EXPECT_EQ(error, "Permission denied");
  EXPECT_EQ(Read(victim), "old picture");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

TEST_F(AtomicWriteTest, AbandonedProducerKeepsItsReason) {
  const std::filesystem::path path = dir_ / "trace.csv";
  std::ofstream(path) << "old table";
  std::string error;
  // The producer and the writer share `error`. The producer gives up after seven bytes have been
  // accepted, and its "no trace" must survive the writer's clean-up.
  const bool ok = WriteFileAtomicallyFrom(
      path.string(),
      [&](const TByteSink& write) {
        if (!write("half a ", 7)) return false;
        error = "no trace";
        return false;
      },
      error);
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, "no trace");
  EXPECT_EQ(Read(path), "old table");
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(AtomicWriteTest, PiecesArriveInOrder) {
  const std::filesystem::path path = dir_ / "trace.csv";
  std::string error;
  ASSERT_TRUE(WriteFileAtomicallyFrom(
      path.string(), [](const TByteSink& write) { return write("f,", 2) && write("", 0) && write("dB\n", 3); }, error))
      << error;
  EXPECT_EQ(Read(path), "f,dB\n");
}

// A write that fails half-way (the file size limit stands in for a full disk).
TEST_F(AtomicWriteTest, FailedWriteLeavesTheOldFileIntact) {
  const std::filesystem::path path = dir_ / "Picture.png";
  std::ofstream(path) << "old picture";
  // Both modes are opened up so that the child, perhaps running as another user, is stopped by the
  // size limit and not by permissions.
  chmod(dir_.c_str(), 0777);
  chmod(path.c_str(), 0666);
  const int code = InChild([&] {
    // By default this signal kills the process at the limit. Ignored, it lets the write return an
    // error, which is the path under test.
    signal(SIGXFSZ, SIG_IGN);
    // 100000 bytes cannot fit in 4096, so the write fails after it has begun. The limit is set in
    // the child only and ends with it.
    const rlimit limit{4096, 4096};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    const int descriptors = OpenDescriptors();
    std::string error;
    if (WriteFileAtomically(path.string(), std::vector<uint8_t>(100000, 7), error)) return 1;
    if (error != "File too large") return 2;
    return OpenDescriptors() == descriptors ? 0 : 3;
  });
  EXPECT_EQ(code, 0) << "1: the write succeeded, 2: another reason, 3: a descriptor left open";
  EXPECT_EQ(Read(path), "old picture");
  EXPECT_EQ(Entries(), 1u);
}

// Where a plain overwrite would be refused, so is the replacement, although
// the folder would allow the rename.
TEST_F(AtomicWriteTest, FileTheUserMayNotWriteIsRefused) {
  const std::filesystem::path path = dir_ / "Picture.png";
  std::ofstream(path) << "old picture";
  chmod(path.c_str(), 0444);
  // The folder permits creating and renaming for everyone, so only the file's own 0444 can be the
  // reason for a refusal.
  chmod(dir_.c_str(), 0777);
  const int code = InChild([&] {
    std::string error;
    if (WriteFileAtomically(path.string(), std::string_view("new"), error)) return 1;
    return error == "Permission denied" ? 0 : 2;
  });
  EXPECT_EQ(code, 0) << "1: the file was replaced, 2: another reason";
  EXPECT_EQ(Read(path), "old picture");
  EXPECT_EQ(Entries(), 1u);
}

}  // namespace
}  // namespace selvane
