#include "common/temporary_paths.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "testing/temp_dir.h"

namespace qm {
namespace {

using testing::TempDir;
using testing::WriteBytes;
namespace fs = std::filesystem;

struct Ending {
  bool signalled;
  int number;  // the signal, or the exit status
};

// Runs body in a child process, which then exits 0 unless a signal ends it.
template <typename Body>
Ending InChild(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return {true, WTERMSIG(status)};
  return {false, WEXITSTATUS(status)};
}

// A signal that ends the process removes the registered file and folder (with
// the files in it) and still ends the process by that signal; what was never
// registered, or was released, stays.
TEST(TemporaryPathsTest, SignalsRemoveRegisteredPathsAndStillEndTheProcess) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    TempDir dir;
    const std::string file = dir.File(".out.png.a1b2c3");
    const std::string folder = dir.File(".tiles.d4e5f6");
    const std::string released = dir.File("finished.png");
    const std::string other = dir.File("user.map");
    for (const auto& path : {file, released, other}) WriteBytes(path, {'x'});
    fs::create_directory(folder);
    for (int i = 0; i < 300; ++i) WriteBytes(folder + "/" + std::to_string(i) + ".png", {'p'});

    const Ending ending = InChild([&] {
      RemoveTemporaryPathsOnSignals();
      RegisteredTemporaryPath a(file, TemporaryKind::File);
      RegisteredTemporaryPath b(folder, TemporaryKind::Folder);
      RegisteredTemporaryPath c(released, TemporaryKind::File);
      c.Release();
      ::raise(signal_number);
    });
    EXPECT_TRUE(ending.signalled);
    EXPECT_EQ(ending.number, signal_number);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(released));
    EXPECT_TRUE(fs::exists(other));
  }
}

// nohup ignores SIGHUP for the program; installing the cleanup must not undo that.
TEST(TemporaryPathsTest, IgnoredSignalsStayIgnored) {
  TempDir dir;
  const std::string file = dir.File(".kept.XXXXXX");
  WriteBytes(file, {'x'});
  const Ending ending = InChild([&] {
    ::signal(SIGHUP, SIG_IGN);
    RemoveTemporaryPathsOnSignals();
    RegisteredTemporaryPath a(file, TemporaryKind::File);
    ::raise(SIGHUP);
  });
  EXPECT_FALSE(ending.signalled);
  EXPECT_EQ(ending.number, 0);
  EXPECT_TRUE(fs::exists(file));
}

// A signal that arrives while it is blocked (a temporary file being created and
// registered) is held back, then does its work once the registration is in place.
TEST(TemporaryPathsTest, SignalDuringCreationWaitsForTheRegistration) {
  TempDir dir;
  const std::string file = dir.File(".late.XXXXXX");
  const Ending ending = InChild([&] {
    RemoveTemporaryPathsOnSignals();
    RegisteredTemporaryPath a;
    {
      CleanupSignalsBlocked blocked;
      ::raise(SIGTERM);
      WriteBytes(file, {'x'});
      a = RegisteredTemporaryPath(file, TemporaryKind::File);
    }
    ::_exit(3);  // not reached: the held signal ends the process
  });
  EXPECT_TRUE(ending.signalled);
  EXPECT_EQ(ending.number, SIGTERM);
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace qm
