/*
 * Tests the file layer that qmtool reads and writes through. AtomicFileWriter leaves the target
 * untouched until Commit, removes its temporary file when dropped without Commit, keeps the
 * target's mode, writes through symbolic links, and refuses a pipe that has no reader. InputFile
 * opens only regular files and reports each failure as one UserError sentence that quotes the
 * path. The path helpers split a path into its folder and name and join the two again.
 */
#include "common/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <thread>

#include "common/errors.h"
#include "testing/temp_dir.h"

namespace qm {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Constructing the writer, writing and committing is the full sequence that replaces a file; a
// write with no Commit leaves the old file in place.
void Save(const std::string& path, const std::string& text) {
  AtomicFileWriter writer(path);
  writer.Write(text.data(), text.size());
  writer.Commit();
}

TEST(AtomicFileWriterTest, ReplacesOnlyOnCommit) {
  TempDir dir;
  const std::string path = dir.File("a.txt");
  WriteBytes(path, {'o', 'l', 'd'});
  {
    AtomicFileWriter writer(path);
    writer.Write("new", 3);
    // The writer holds "new", but the target still has the old three bytes, so nothing reaches the
    // path before Commit.
    EXPECT_EQ(ReadBytes(path).size(), 3u);
    // Dropped without Commit: the old file stays and the temporary file goes.
  }
  EXPECT_EQ(ReadBytes(path), (std::vector<unsigned char>{'o', 'l', 'd'}));
  // Only a.txt is left in the folder, which shows the dropped writer deleted its temporary file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
  Save(path, "new content");
  EXPECT_EQ(ReadBytes(path).size(), 11u);
}

TEST(AtomicFileWriterTest, KeepsModeAndWritesThroughSymbolicLinks) {
  TempDir dir;
  const std::string real = dir.File("real.map");
  const std::string link = dir.File("link.map");
  WriteBytes(real, {'x'});
  // A mode other than the usual default, so the check below can tell whether the replacement kept
  // it.
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  Save(link, "through the link");
  // The link is still a link and the 16 bytes of "through the link" landed in the real file.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadBytes(real).size(), 16u);
  struct stat st {};
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(AtomicFileWriterTest, LargeWritesArriveWhole) {
  TempDir dir;
  std::string big(3 << 20, '\0');
  // Multiplying by 31 gives a pattern that does not repeat every few bytes, so a piece written at
  // the wrong offset or twice would not match.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31);
  AtomicFileWriter writer(dir.File("big"));
  writer.Write("a", 1);
  writer.Write(big.data(), big.size());
  writer.Write("z", 1);
  writer.Commit();
  const auto bytes = ReadBytes(dir.File("big"));
  ASSERT_EQ(bytes.size(), big.size() + 2);
  EXPECT_EQ(bytes.front(), 'a');
  EXPECT_EQ(bytes.back(), 'z');
  // Byte 12345 of big sits at 12346 in the file because the single 'a' was written first.
  EXPECT_EQ(static_cast<char>(bytes[1 + 12345]), big[12345]);
}

TEST(InputFileTest, ReadsShortAtTheEndAndNamesMissingFiles) {
  TempDir dir;
  WriteBytes(dir.File("f"), {1, 2, 3});
  InputFile file(dir.File("f"));
  EXPECT_EQ(file.Size(), 3u);
  char buffer[8];
  // The first read returns only the 3 bytes that exist; the next read at the end returns 0 and
  // does not throw.
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 3u);
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
  try {
    InputFile missing(dir.File("none"));
    FAIL() << "opened a missing file";
  } catch (const UserError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot open file \"" + dir.File("none") + "\". No such file or directory");
  }
}

// Opening a FIFO the ordinary way waits for its other end; if a case below ever
// blocks, the alarm ends the test program instead of letting it hang.
class NoHang {
 public:
  // If open blocks, SIGALRM's default action ends the whole test program after 20 seconds; the
  // destructor cancels the pending alarm.
  NoHang() { ::alarm(20); }
  ~NoHang() { ::alarm(0); }
};

// Returns the error text, or "(opened)" when the open succeeds, so every case compares against one
// string.
std::string OpenError(const std::string& path) {
  try {
    InputFile file(path);
  } catch (const UserError& error) {
    return error.what();
  }
  return "(opened)";
}

TEST(InputFileTest, RefusesWhatIsNoRegularFile) {
  TempDir dir;
  const std::string fifo = dir.File("fifo.map");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path, reason;
  } cases[] = {
      {fifo, "Not a regular file: a pipe"},  // nobody writes it: open must not wait
      {"/dev/zero", "Not a regular file: a device"},
      {dir.Path(), "Is a directory"},
  };
  NoHang guard;
  for (const auto& c : cases) {
    EXPECT_EQ(OpenError(c.path), "Cannot open file \"" + c.path + "\". " + c.reason);
  }
}

TEST(AtomicFileWriterTest, PipeAtTheTargetNeverHangsTheSave) {
  TempDir dir;
  const std::string fifo = dir.File("out.png");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  NoHang guard;
  try {
    AtomicFileWriter writer(fifo);
    FAIL() << "a pipe nobody reads was opened for writing";
  } catch (const UserError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot create file \"" + fifo + "\". It is a pipe that nothing reads");
  }
  // The refusal leaves the FIFO in place and does not swap a regular file in for it.
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));

  // With a reader at the other end the bytes go through the pipe, as before.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::string received;
  {
    AtomicFileWriter writer(fifo);
    std::thread drain([&] {
      ::fcntl(reader, F_SETFL, 0);
      char buffer[4096];
      ssize_t n;
      while ((n = ::read(reader, buffer, sizeof buffer)) > 0) received.append(buffer, n);
    });
    const std::string text(100000, 'p');
    // 100000 bytes is more than a Linux pipe holds by default (64 KiB), so this write finishes
    // only because the thread keeps draining.
    writer.Write(text.data(), text.size());
    writer.Commit();
    drain.join();
  }
  ::close(reader);
  EXPECT_EQ(received.size(), 100000u);
  // Only the FIFO is left: a save into a pipe leaves no temporary file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(PathTest, DirectoryAndNameParts) {
  EXPECT_EQ(DirectoryOf("/a/b/c.map"), "/a/b");
  // A bare name has "." as its folder and a file at the root has "/", never an empty string.
  EXPECT_EQ(DirectoryOf("c.map"), ".");
  EXPECT_EQ(DirectoryOf("/c.map"), "/");
  EXPECT_EQ(FileNameOf("/a/b/c.map"), "c.map");
  EXPECT_EQ(FileNameOf("c.map"), "c.map");
  // A trailing slash on the folder does not produce a doubled slash.
  EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
  EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
}

}  // namespace
}  // namespace qm
