#pragma once
// Temporary files and folders that must not outlive the process when a signal
// ends it. A save writes beside its target and renames at the end; when the user
// presses Ctrl+C in the middle of a 50 MB export, the half-written temporary file
// would stay in the user's folder. Owners remove their temporary paths on every
// ordinary path (destructors); this registry covers the way out that runs no
// destructor: SIGINT, SIGTERM and SIGHUP.
//
// How it works, and how to live beside it:
// - Writers register a path while it exists (RegisteredTemporaryPath) and drop
//   it when they have renamed or removed it. Registering costs a few atomic
//   operations; the editor registers too, but installs no handler.
// - RemoveTemporaryPathsOnSignals() (qmtool calls it first thing) installs one
//   handler for the three signals. The handler removes every registered path,
//   restores the signal's default action and raises the signal again, so the
//   process still ends by that signal (exit status 128 + signal in a shell).
//   Signals that were ignored when it was called (nohup) stay ignored.
// - A command that wants one of these signals for itself (qmtool run turns
//   SIGINT into a script Stop) installs its own handler over this one with
//   sigaction, keeps the previous action and puts it back when it is done.
//   While its handler is in place, temporary paths are removed by their owners
//   as the stopped work unwinds; a handler that ends the process itself calls
//   RemoveTemporaryPathsNow() first.
// - RemoveTemporaryPathsNow() is async-signal-safe; nothing else here is, so a
//   signal handler never registers or drops paths.
#include <signal.h>

#include <string>

namespace qm {

enum class TemporaryKind {
  File,
  Folder,  // removed with the files directly inside it
};

// Holds one registration for as long as it lives. A path that does not fit the
// registry (more than 64 at once, or longer than PATH_MAX) is simply not covered.
class RegisteredTemporaryPath {
 public:
  RegisteredTemporaryPath() = default;
  RegisteredTemporaryPath(const std::string& path, TemporaryKind kind);
  ~RegisteredTemporaryPath() { Release(); }
  RegisteredTemporaryPath(RegisteredTemporaryPath&& other) noexcept : slot_(other.slot_) {
    other.slot_ = -1;
  }
  RegisteredTemporaryPath& operator=(RegisteredTemporaryPath&& other) noexcept;
  RegisteredTemporaryPath(const RegisteredTemporaryPath&) = delete;
  RegisteredTemporaryPath& operator=(const RegisteredTemporaryPath&) = delete;

  // Drops the registration: the owner has renamed or removed the path.
  void Release();

 private:
  int slot_ = -1;
};

// Removes every registered path. Async-signal-safe.
void RemoveTemporaryPathsNow() noexcept;

// Installs the handler for SIGINT, SIGTERM and SIGHUP described above.
void RemoveTemporaryPathsOnSignals();

// Blocks SIGINT, SIGTERM and SIGHUP for this thread while it lives, so that a
// path is never created without being registered (the signal arrives once the
// registration is in place).
class CleanupSignalsBlocked {
 public:
  CleanupSignalsBlocked();
  ~CleanupSignalsBlocked();
  CleanupSignalsBlocked(const CleanupSignalsBlocked&) = delete;
  CleanupSignalsBlocked& operator=(const CleanupSignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace qm
