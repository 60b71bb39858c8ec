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
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::unique_ptr<TChildProcess> Spawn(const std::string& mode, const std::string& arg) {
    return std::make_unique<TChildProcess>(std::vector<std::string>{START_PROBE, mode, arg},
                                           std::vector<std::string>{"XDG_RUNTIME_DIR=" + dir_.string()});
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
  EXPECT_EQ(RefusedStart(), std::string("BOX Error|") + kBadClockText + "\nBOX Error|" +
                                kOnlyOneInstanceText + "\n");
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

TEST_F(ProgramStartTest, UnusableGuardDirectoryRefusesTheStart) {
  // A guard that cannot be created counts as taken.
  chmod(dir_.c_str(), 0777);  // not private any more: not used; the fallback is /tmp
  auto p = std::make_unique<TChildProcess>(
      std::vector<std::string>{START_PROBE, "start", config_},
      std::vector<std::string>{"XDG_RUNTIME_DIR=" + dir_.string(), "TMPDIR=/nonexistent/dir"});
  EXPECT_EQ(p->Finish(), 0);
  EXPECT_EQ(p->output, std::string("BOX Error|") + kOnlyOneInstanceText + "\n");
  chmod(dir_.c_str(), 0700);
}

}  // namespace
}  // namespace selvane
