// SPDX-License-Identifier: GPL-3.0-or-later
// The start sequence in real second processes: the guards are system-wide and
// must be seen across processes, and released when a process dies.
#include "entry/program_start.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "support/child_process.h"

namespace selvane {
namespace {

using test::TChildProcess;

class ProgramStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("start-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    chmod(dir_.c_str(), 0700);
    config_ = (dir_ / kConfigFileName).string();
    // A namespace of this case's own: other test runs in parallel, and a copy
    // of the program that really runs, never meet it.
    ns_ = "selvane-test/" + std::to_string(getpid()) + "-" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::unique_ptr<TChildProcess> Spawn(const std::string& mode, const std::string& arg,
                                       std::vector<std::string> env = {}) {
    if (env.empty()) env = {"XDG_RUNTIME_DIR=" + dir_.string()};
    return std::make_unique<TChildProcess>(std::vector<std::string>{START_PROBE, mode, arg, ns_}, env);
  }
  std::unique_ptr<TChildProcess> Hold(const std::string& name) {
    auto p = Spawn("hold", name);
    EXPECT_TRUE(p->ReadUntil("HELD\n")) << p->output;
    EXPECT_EQ(p->output, "HELD\n");
    return p;
  }
  // A start that must be refused: its whole output and exit code.
  std::string RefusedStart() {
    auto p = Spawn("start", config_);
    EXPECT_EQ(p->Finish(), 0);
    EXPECT_EQ(p->output.find("RUNNING"), std::string::npos) << p->output;
    return p->output;
  }

  std::filesystem::path dir_;
  std::string config_;
  std::string ns_;
};

TEST_F(ProgramStartTest, SecondStartIsRefusedAndTheFirstRunsOn) {
  auto first = Spawn("start", config_);
  ASSERT_TRUE(first->ReadUntil("RUNNING\n")) << first->output;
  EXPECT_EQ(RefusedStart(), std::string("BOX Error|") + kOnlyOneInstanceText + "\n");
  EXPECT_TRUE(first->StillRunning());
  EXPECT_EQ(first->Finish(), 0);
  EXPECT_EQ(first->output, "RUNNING\n");
}

TEST_F(ProgramStartTest, CompanionProgramsBlockTheStart) {
  struct Case {
    std::vector<std::string> held;
    const char* message;
  };
  const Case cases[] = {
      {{"Selmet"}, kCloseSelmetText},
      {{"Selgen"}, kCloseSelgenText},
      {{"Selgen", "Selmet"}, kCloseSelmetText},  // Selmet is tested first
  };
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<TChildProcess>> holders;
    for (const auto& name : c.held) holders.push_back(Hold(name));
    EXPECT_EQ(RefusedStart(), std::string("BOX Error|") + c.message + "\n") << c.held.size();
  }
}

TEST_F(ProgramStartTest, TheProgramHoldsAllThreeNamesWhileItRuns) {
  auto running = Spawn("start", config_);
  ASSERT_TRUE(running->ReadUntil("RUNNING\n"));
  for (const char* name : {"Selvane", "Selmet", "Selgen"}) {
    auto p = Spawn("hold", name);
    p->Finish();
    EXPECT_EQ(p->output, "NOT HELD\n") << name;
  }
}

TEST_F(ProgramStartTest, ConfigurationBoxComesBeforeTheRefusal) {
  std::ofstream(config_) << "clock=1\r\n";
  auto holder = Hold("Selvane");
  EXPECT_EQ(RefusedStart(), std::string("BOX Error|") + kBadClockText + "\nBOX Error|" + kOnlyOneInstanceText + "\n");
}

TEST_F(ProgramStartTest, AKilledCopyDoesNotBlockTheNextStart) {
  {
    auto crashed = Spawn("start", config_);
    ASSERT_TRUE(crashed->ReadUntil("RUNNING\n"));
  }  // SIGKILL
  auto next = Spawn("start", config_);
  ASSERT_TRUE(next->ReadUntil("RUNNING\n")) << next->output;
  EXPECT_EQ(next->Finish(), 0);
}

// The guard is the same whatever the environment says about folders.
TEST_F(ProgramStartTest, TwoCopiesMeetWhateverTheirEnvironments) {
  const std::filesystem::path other = dir_ / "other";
  std::filesystem::create_directories(other);
  chmod(other.c_str(), 0700);
  struct Case {
    const char* name;
    std::vector<std::string> first, second;
  };
  const Case cases[] = {
      {"XDG_RUNTIME_DIR set, then unset", {"XDG_RUNTIME_DIR=" + dir_.string()}, {"XDG_RUNTIME_DIR="}},
      {"two temporary folders",
       {"XDG_RUNTIME_DIR=", "TMPDIR=" + dir_.string()},
       {"XDG_RUNTIME_DIR=", "TMPDIR=" + other.string()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto first = Spawn("start", config_, c.first);
    ASSERT_TRUE(first->ReadUntil("RUNNING\n")) << first->output;
    auto second = Spawn("start", config_, c.second);
    EXPECT_EQ(second->Finish(), 0);
    EXPECT_EQ(second->output, std::string("BOX Error|") + kOnlyOneInstanceText + "\n");
  }
}

// Folders that no guard could live in do not matter: nothing is kept there.
TEST_F(ProgramStartTest, UnusableFoldersDoNotRefuseTheStart) {
  const std::filesystem::path locked = dir_ / "locked";
  std::filesystem::create_directories(locked);
  chmod(locked.c_str(), 0500);  // private, not writable
  const std::vector<std::vector<std::string>> envs = {
      {"XDG_RUNTIME_DIR=" + locked.string(), "TMPDIR=/nonexistent/dir"},
      {"XDG_RUNTIME_DIR=/nonexistent/dir", "TMPDIR=" + locked.string()},
  };
  for (const auto& env : envs) {
    auto p = Spawn("start", config_, env);
    ASSERT_TRUE(p->ReadUntil("RUNNING\n")) << p->output;
    EXPECT_EQ(p->Finish(), 0);
    EXPECT_EQ(p->output, "RUNNING\n");
  }
  chmod(locked.c_str(), 0700);
}

// A guard that cannot be taken, or whose name another user holds, says what
// failed rather than that a copy runs.
TEST_F(ProgramStartTest, AGuardThatCannotBeTakenSaysWhy) {
  {
    ns_ = std::string(120, 'n');  // no abstract socket name is that long
    auto p = Spawn("start", config_);
    EXPECT_EQ(p->Finish(), 0);
    EXPECT_EQ(p->output, "BOX Error|" + GuardFailedText("Selvane", "the name is too long") + "\n");
  }
  if (getuid() != 0) GTEST_SKIP() << "taking another user's id needs root";
  ns_ = "selvane-test/" + std::to_string(getpid()) + "-squatted/";
  auto squatter = std::make_unique<TChildProcess>(
      std::vector<std::string>{START_PROBE, "hold", "Selvane", ns_, "65534"}, std::vector<std::string>{});
  ASSERT_TRUE(squatter->ReadUntil("HELD\n")) << squatter->output;
  ASSERT_EQ(squatter->output, "HELD\n");
  auto p = Spawn("start", config_);
  EXPECT_EQ(p->Finish(), 0);
  EXPECT_EQ(p->output, "BOX Error|" + GuardFailedText("Selvane", "it is held by a program of user id 65534") + "\n");
}

}  // namespace
}  // namespace selvane
