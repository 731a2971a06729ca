#pragma once
// Files on disk. Reading opens for reading only; writing never touches the target
// until every byte is safely on disk beside it.
#include <string>

#include "common/byte_stream.h"
#include "common/temporary_paths.h"

namespace qm {

// A regular file opened for reading. Pipes, devices and directories are refused
// when opened, without waiting for a pipe's writer, so no reader built on this
// can hang on a FIFO or read /dev/zero without end.
class InputFile : public ByteSource {
 public:
  // Throws UserError "Cannot open file ..." when the file cannot be opened or is
  // not a regular file.
  explicit InputFile(const std::string& path);
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  std::size_t Read(void* data, std::size_t size) override;
  // Bytes in the file, as the file system reports them when it was opened.
  std::uint64_t Size() const { return size_; }

 private:
  std::string path_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// Writes a file through a temporary file in the same directory, which Commit()
// flushes to disk and renames over the target. Until then, and whenever anything
// fails, the previous file is untouched; an uncommitted temporary file is removed.
// A replaced file keeps its owner and group where permitted and its mode without
// setuid/setgid; after the rename the directory is flushed too. A target that is
// a device or a pipe is written directly; a pipe nobody reads is refused when the
// writer is made, never waited for.
class AtomicFileWriter : public ByteSink {
 public:
  // Throws UserError "Cannot create file ..." when the file cannot be created.
  explicit AtomicFileWriter(const std::string& path);
  ~AtomicFileWriter() override;
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void Write(const void* data, std::size_t size) override;
  // Throws UserError naming the file and the system's reason.
  void Commit();

 private:
  void Flush();
  [[noreturn]] void FailWrite(int errnum);

  std::string path_;    // as the caller named it, for messages
  std::string target_;  // the file that gets replaced
  std::string temp_path_;
  RegisteredTemporaryPath registration_;  // removes temp_path_ if a signal ends qmtool
  bool direct_ = false;
  int fd_ = -1;
  std::string buffer_;
  bool committed_ = false;
};

// A mkstemp/mkdtemp pattern for a temporary file or folder beside path: short,
// hidden, starting with the first bytes of path's name.
std::string TemporaryPatternBeside(const std::string& path);

// Flushes the directory holding path to disk, so that a rename into it lasts.
void SyncDirectoryOf(const std::string& path);

// The whole of a file that should be small (a script, an included file, a text
// file a script opens). Throws UserError "Cannot open file ..." when it cannot be
// opened, is no regular file, or holds more than `limit` bytes, also when it grows
// past the limit while it is read.
std::string ReadSmallFile(const std::string& path, std::size_t limit);

// The directory part of a path ("." when there is none) and the name part.
std::string DirectoryOf(const std::string& path);
std::string FileNameOf(const std::string& path);
std::string JoinPath(const std::string& directory, const std::string& name);

}  // namespace qm
