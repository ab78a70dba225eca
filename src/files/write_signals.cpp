// The signal handling of file writes. A handler may only use what is safe
// in one: the temporary names sit in fixed buffers behind atomic flags.
#include "files/write_signals.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>

namespace velku {
namespace {

// The handler and install/restore match signals to their saved actions by position here, so these
// arrays must stay as long as endingBefore and quietBefore.
constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kQuiet[] = {SIGXFSZ, SIGPIPE};
// At most this many temporary names are registered at once; a DoomedTemp made while all slots are
// taken is not removed by a signal.
constexpr int kSlots = 16;

// Shared by every writer: the mutex guards writers and claiming slots, while the handler reads
// used and temps without it.
struct State {
  std::mutex mutex;
  int writers = 0;
  struct sigaction endingBefore[3] {};
  struct sigaction quietBefore[2] {};
  char temps[kSlots][PATH_MAX] {};
  std::atomic<bool> used[kSlots] {};
  // A signal held back because the program had its own handler; restore raises it again once that
  // handler is back.
  volatile std::sig_atomic_t pending = 0;
};

State& state() {
  static State s;
  return s;
}

bool isDefault(const struct sigaction& a) { return !(a.sa_flags & SA_SIGINFO) && a.sa_handler == SIG_DFL; }

// With the default action before, a SIGTERM removes every registered temporary file, then ends the
// process by that same signal; otherwise it is only recorded.
extern "C" void onEndingSignal(int sig) {
  State& s = state();
  for (std::size_t i = 0; i < std::size(kEnding); ++i) {
    if (kEnding[i] != sig) continue;
    if (!isDefault(s.endingBefore[i])) {
      s.pending = sig;  // the program's own handler gets it after the write
      return;
    }
  }
  for (int i = 0; i < kSlots; ++i)
    if (s.used[i].load()) ::unlink(s.temps[i]);
  std::signal(sig, SIG_DFL);
  ::raise(sig);  // delivered as soon as this handler returns
}

void install() {
  State& s = state();
  s.pending = 0;
  struct sigaction ending {}, quiet {};
  ending.sa_handler = onEndingSignal;
  sigemptyset(&ending.sa_mask);
  quiet.sa_handler = SIG_IGN;
  sigemptyset(&quiet.sa_mask);
  for (std::size_t i = 0; i < std::size(kEnding); ++i) {
    // The old action is saved even when left in place, so restore can set each one back unchanged.
    sigaction(kEnding[i], nullptr, &s.endingBefore[i]);
    // A signal the process ignores stays ignored.
    if (s.endingBefore[i].sa_handler != SIG_IGN || (s.endingBefore[i].sa_flags & SA_SIGINFO))
      sigaction(kEnding[i], &ending, nullptr);
  }
  // Ignored so that an oversized write or a closed pipe fails with an error instead of killing the
  // process.
  for (std::size_t i = 0; i < std::size(kQuiet); ++i) sigaction(kQuiet[i], &quiet, &s.quietBefore[i]);
}

void restore() {
  State& s = state();
  for (std::size_t i = 0; i < std::size(kEnding); ++i) sigaction(kEnding[i], &s.endingBefore[i], nullptr);
  for (std::size_t i = 0; i < std::size(kQuiet); ++i) sigaction(kQuiet[i], &s.quietBefore[i], nullptr);
  if (const int sig = s.pending) {
    s.pending = 0;
    ::raise(sig);
  }
}

}  // namespace

WriteSignals::WriteSignals() {
  State& s = state();
  const std::lock_guard<std::mutex> hold(s.mutex);
  // The first writer installs the handlers and the last restores them, so nested and concurrent
  // writers share one installation.
  if (s.writers++ == 0) install();
}

WriteSignals::~WriteSignals() {
  State& s = state();
  const std::lock_guard<std::mutex> hold(s.mutex);
  if (--s.writers == 0) restore();
}

HoldEndingSignals::HoldEndingSignals() {
  sigset_t ending;
  sigemptyset(&ending);
  for (int sig : kEnding) sigaddset(&ending, sig);
  pthread_sigmask(SIG_BLOCK, &ending, &before_);
}

HoldEndingSignals::~HoldEndingSignals() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

DoomedTemp::DoomedTemp(const std::string& path) {
  State& s = state();
  // A path that does not fit a buffer with its terminating zero is not registered.
  if (path.size() >= PATH_MAX) return;
  const std::lock_guard<std::mutex> hold(s.mutex);
  for (int i = 0; i < kSlots; ++i) {
    if (s.used[i].load()) continue;
    std::memcpy(s.temps[i], path.c_str(), path.size() + 1);
    // Set only after the copy, so the handler never unlinks a half-written name.
    s.used[i].store(true);
    slot_ = i;
    return;
  }
}

DoomedTemp::~DoomedTemp() {
  if (slot_ >= 0) state().used[slot_].store(false);
}

}  // namespace velku
