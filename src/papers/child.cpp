// The child process for work a library may crash or loop on: its limits,
// its answer through a pipe, its end when it overruns.
#include "papers/child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "files/file.h"
#include "files/sanitizer.h"

// Set by a sanitizer's runtime when one is linked in (a fuzzing build): what
// it runs before it ends the process on a report.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace velku {

namespace {

// The address space this process holds now (the child starts with its
// parent's: the window's drivers and the map's documents).
std::uint64_t addressSpaceNow() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  unsigned long long pages = 0;
  if (f) {
    if (std::fscanf(f, "%llu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  return std::uint64_t(pages) * std::uint64_t(::sysconf(_SC_PAGESIZE));
}

// The child's whole life: limits, the work, its answer, then _exit without
// running this process's exit handlers.
[[noreturn]] void childWorks(int fd, const std::function<std::string()>& work, const ChildLimits& limits) {
  // A crash ends the child quietly: the parent's handlers (the window's, a
  // fuzzer's that keeps the input as a finding) are not the child's to run.
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) (void)::signal(sig, SIG_DFL);
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(nullptr);
  // The address-space limit would stop AddressSanitizer's shadow memory
  // from being mapped; under it the time limit alone applies.
  if (!kAddressSanitizer) {
    const rlim_t most = rlim_t(addressSpaceNow() + limits.memory);
    const rlimit memory{most, most};
    (void)::setrlimit(RLIMIT_AS, &memory);
  }
  const rlimit core{0, 0};
  (void)::setrlimit(RLIMIT_CORE, &core);
  ::_exit(writeAll(fd, work()) ? 0 : 1);
}

// Reads the child's answer until it closes the pipe, the deadline passes
// or stop turns true; false in the last two cases.
bool readAnswer(int fd, std::uint64_t deadline, const std::atomic<bool>* stop, std::string& answer) {
  char buffer[65536];
  for (;;) {
    const std::uint64_t now = monotonicMs();
    if (now >= deadline || (stop && stop->load())) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, int(std::min<std::uint64_t>(deadline - now, 100)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    answer.append(buffer, std::size_t(n));
  }
}

// Waits for the child, ending it first when it overran; whether it exited
// normally with status 0.
bool reap(pid_t pid, bool overran) {
  if (overran) (void)::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::uint64_t monotonicMs() {
  using namespace std::chrono;
  return std::uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

namespace {

ChildEnd runOnce(const std::function<std::string()>& work, const ChildLimits& limits, std::mutex* forkLock,
                 std::string& answer) {
  answer.clear();
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return ChildEnd::NoProcess;
  pid_t pid = -1;
  if (forkLock) {
    std::lock_guard<std::mutex> hold(*forkLock);
    pid = ::fork();
  } else {
    pid = ::fork();
  }
  if (pid == 0) {
    ::close(fds[0]);
    childWorks(fds[1], work, limits);
  }
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return ChildEnd::NoProcess;
  }
  // Half a second beyond the limit: the work may watch the clock itself and
  // answer in time.
  const std::uint64_t deadline = monotonicMs() + std::uint64_t(limits.seconds) * 1000 + 500;
  const bool inTime = readAnswer(fds[0], deadline, limits.stop, answer);
  ::close(fds[0]);
  const bool clean = reap(pid, !inTime);
  if (!inTime) return limits.stop && limits.stop->load() ? ChildEnd::Stopped : ChildEnd::Overran;
  if (!clean) {
    answer.clear();
    return ChildEnd::Failed;
  }
  return ChildEnd::Answered;
}

}  // namespace

ChildEnd runInChild(const std::function<std::string()>& work, const ChildLimits& limits, std::mutex* forkLock,
                    std::string& answer) {
  const ChildEnd end = runOnce(work, limits, forkLock, answer);
  // AddressSanitizer's allocator (GCC 12's) is not locked across fork: a
  // child forked while another thread held one of its locks waits for it
  // forever at its first allocation of that size, and overruns. Such a
  // build tries the work once more before it calls it too long.
  if (kAddressSanitizer && end == ChildEnd::Overran) return runOnce(work, limits, forkLock, answer);
  return end;
}

}  // namespace velku
