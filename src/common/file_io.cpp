#include "common/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/errors.h"
#include "common/temporary_paths.h"

namespace qm {

namespace {

// Why a path that opened is still no file to read or to replace.
std::string NotRegularReason(mode_t mode) {
  if (S_ISDIR(mode)) return SystemReason(EISDIR);
  if (S_ISFIFO(mode)) return "Not a regular file: a pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "Not a regular file: a device";
  if (S_ISSOCK(mode)) return "Not a regular file: a socket";
  return "Not a regular file";
}

void ClearNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

}  // namespace

InputFile::InputFile(const std::string& path) : path_(path) {
  // Every reader sizes its work by the file, and a pipe or a device has no size
  // and may never end (/dev/zero) or never start (a pipe nobody writes). Opening
  // without blocking lets a pipe be refused instead of waiting for a writer;
  // O_NOCTTY keeps a terminal named by mistake from becoming ours.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) throw UserError(CannotOpenMessage(path, SystemReason(errno)));
  struct stat st {};
  std::string refusal;
  if (::fstat(fd_, &st) != 0) {
    refusal = SystemReason(errno);
  } else if (!S_ISREG(st.st_mode)) {
    refusal = NotRegularReason(st.st_mode);
  }
  if (!refusal.empty()) {
    ::close(fd_);
    fd_ = -1;
    throw UserError(CannotOpenMessage(path, refusal));
  }
  ClearNonBlocking(fd_);
  size_ = static_cast<std::uint64_t>(st.st_size);
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t InputFile::Read(void* data, std::size_t size) {
  auto* p = static_cast<char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd_, p + done, size - done);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw UserError("Cannot read file \"" + path_ + "\". " + SystemReason(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  return done;
}

namespace {
constexpr std::size_t kWriteBuffer = 1 << 20;
}

AtomicFileWriter::AtomicFileWriter(const std::string& path) : path_(path), target_(path) {
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;  // follows a symbolic link
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a pipe cannot be replaced by renaming; it is written directly
    // (qmtool export to /dev/stdout, or a pipe a viewer reads). Opening without
    // blocking makes a pipe nobody reads fail at once (ENXIO) instead of hanging
    // the save until some reader turns up.
    fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
      const std::string reason = errno == ENXIO && S_ISFIFO(st.st_mode)
                                     ? "It is a pipe that nothing reads"
                                     : SystemReason(errno);
      throw UserError(CannotCreateMessage(path, reason));
    }
    // Once a reader is there, writes wait for it like writes to any pipe.
    ClearNonBlocking(fd_);
    direct_ = true;
    buffer_.reserve(kWriteBuffer);
    return;
  }
  if (exists) {
    // Saving through a symbolic link updates the file it points to.
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target_ = real;
      std::free(real);
    }
  }
  // The temporary file lives beside the target so the final rename stays on one
  // file system and is atomic. Signals stay blocked until it is registered, so
  // that Ctrl+C in qmtool cannot come between its creation and its registration.
  std::string pattern = TemporaryPatternBeside(target_);
  {
    CleanupSignalsBlocked blocked;
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) throw UserError(CannotCreateMessage(path, SystemReason(errno)));
    registration_ = RegisteredTemporaryPath(pattern, TemporaryKind::File);
  }
  temp_path_ = pattern;
  // mkstemp creates the file 0600 and ours: a replaced file keeps its owner and
  // group where we may give them (root saving another user's map; a group we
  // belong to) and its mode, except setuid and setgid, which a file rewritten by
  // an editor must not carry on; a new file gets the mode a plain create would.
  mode_t mode = st.st_mode & 07777 & ~mode_t{S_ISUID | S_ISGID};
  if (exists) {
    if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
        ::fchown(fd_, st.st_uid, st.st_gid) != 0) {
      [[maybe_unused]] const int ignored = ::fchown(fd_, static_cast<uid_t>(-1), st.st_gid);
    }
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd_, mode);
  buffer_.reserve(kWriteBuffer);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_path_.empty()) ::unlink(temp_path_.c_str());
  // registration_ goes after the unlink: a signal in between finds nothing to do.
}

void AtomicFileWriter::Write(const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  if (buffer_.size() + size > kWriteBuffer) Flush();
  if (size >= kWriteBuffer) {
    buffer_.assign(p, size);
    Flush();
    return;
  }
  buffer_.append(p, size);
}

void AtomicFileWriter::Flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      FailWrite(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

void AtomicFileWriter::FailWrite(int errnum) {
  throw UserError(CannotWriteMessage(path_, SystemReason(errnum)));
}

void AtomicFileWriter::Commit() {
  Flush();
  // Devices and pipes may not support fsync; for them EINVAL is no failure.
  if (::fsync(fd_) != 0 && !(direct_ && (errno == EINVAL || errno == ENOTSUP))) FailWrite(errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) FailWrite(errno);
  if (direct_) {
    committed_ = true;
    return;
  }
  if (::rename(temp_path_.c_str(), target_.c_str()) != 0) FailWrite(errno);
  committed_ = true;
  registration_.Release();
  SyncDirectoryOf(target_);
}

void SyncDirectoryOf(const std::string& path) {
  // The rename lives in the directory: until the directory is on disk, a power
  // cut may bring back the old file, or no file at all for a new one. The save
  // itself has happened by now, so a directory that cannot be synced (some file
  // systems refuse) is no failure to report.
  const int fd = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string TemporaryPatternBeside(const std::string& path) {
  // Short, because a name near the 255-byte limit leaves no room for a suffix and
  // its file could not be saved at all; the first bytes of the name stay (cut on a
  // character boundary) so that a file left by a crash says whose it was.
  const std::string name = FileNameOf(path);
  std::size_t keep = std::min<std::size_t>(name.size(), 16);
  while (keep > 0 && keep < name.size() &&
         (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) {
    --keep;
  }
  return JoinPath(DirectoryOf(path), "." + name.substr(0, keep) + ".XXXXXX");
}

std::string ReadSmallFile(const std::string& path, std::size_t limit) {
  InputFile in(path);
  const auto too_large = [&] {
    return UserError(CannotOpenMessage(
        path, "The file is larger than " + std::to_string(limit >> 20) + " MiB."));
  };
  if (in.Size() > limit) throw too_large();
  std::string text(static_cast<std::size_t>(in.Size()), '\0');
  text.resize(in.Read(text.data(), text.size()));
  char more[4096];
  for (std::size_t n; (n = in.Read(more, sizeof more)) > 0;) {
    if (text.size() + n > limit) throw too_large();
    text.append(more, n);
  }
  return text;
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

}  // namespace qm
