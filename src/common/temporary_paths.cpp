#include "common/temporary_paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace qm {
namespace {

enum SlotState : int { kFree = 0, kFilling, kFile, kFolder };

// A signal handler can reach nothing but process-wide state, and may neither
// allocate nor lock; so the registry is a fixed table, claimed and released slot
// by slot with atomic operations, with the path kept inside the slot.
struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX] = {};
};
constexpr int kSlots = 64;
constinit Slot g_slots[kSlots];

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads slot states");

// The files directly inside a folder, then the folder. getdents64 and unlinkat
// are plain system calls, safe in a signal handler where opendir (which
// allocates) is not. Removing entries while reading the listing may skip some,
// so the listing is read again until a pass removes nothing.
void RemoveFolder(const char* path) noexcept {
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    alignas(8) char buffer[4096];
    for (int pass = 0; pass < 64; ++pass) {
      bool removed = false;
      ::lseek(fd, 0, SEEK_SET);
      for (;;) {
        const long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
          // struct linux_dirent64: inode, offset, record length, type, name.
          unsigned short length;
          std::memcpy(&length, buffer + at + 16, sizeof length);
          const char* name = buffer + at + 19;
          const bool dots =
              name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
          if (!dots && ::unlinkat(fd, name, 0) == 0) removed = true;
          at += length;
        }
      }
      if (!removed) break;
    }
    ::close(fd);
  }
  ::rmdir(path);
}

extern "C" void RemoveThenRaise(int signal_number) {
  const int saved_errno = errno;
  RemoveTemporaryPathsNow();
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, nullptr);
  // Blocked while this handler runs: delivered as it returns, with the default
  // action, so the process ends by the signal as if nothing had been installed.
  ::raise(signal_number);
  errno = saved_errno;
}

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

RegisteredTemporaryPath::RegisteredTemporaryPath(const std::string& path, TemporaryKind kind) {
  if (path.size() >= PATH_MAX) return;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!g_slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
    g_slots[i].state.store(kind == TemporaryKind::File ? kFile : kFolder,
                           std::memory_order_release);
    slot_ = i;
    return;
  }
}

RegisteredTemporaryPath& RegisteredTemporaryPath::operator=(
    RegisteredTemporaryPath&& other) noexcept {
  if (this != &other) {
    Release();
    slot_ = other.slot_;
    other.slot_ = -1;
  }
  return *this;
}

void RegisteredTemporaryPath::Release() {
  if (slot_ < 0) return;
  g_slots[slot_].state.store(kFree, std::memory_order_release);
  slot_ = -1;
}

void RemoveTemporaryPathsNow() noexcept {
  for (Slot& slot : g_slots) {
    const int state = slot.state.load(std::memory_order_acquire);
    if (state == kFile) {
      ::unlink(slot.path);
    } else if (state == kFolder) {
      RemoveFolder(slot.path);
    }
  }
}

void RemoveTemporaryPathsOnSignals() {
  struct sigaction action {};
  action.sa_handler = RemoveThenRaise;
  sigemptyset(&action.sa_mask);
  for (const int s : kCleanupSignals) sigaddset(&action.sa_mask, s);
  for (const int s : kCleanupSignals) {
    struct sigaction previous {};
    if (::sigaction(s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &action, nullptr);
  }
}

CleanupSignalsBlocked::CleanupSignalsBlocked() {
  sigset_t block;
  sigemptyset(&block);
  for (const int s : kCleanupSignals) sigaddset(&block, s);
  ::pthread_sigmask(SIG_BLOCK, &block, &saved_);
}

CleanupSignalsBlocked::~CleanupSignalsBlocked() {
  ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace qm
