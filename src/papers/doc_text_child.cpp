// extractTextBounded: a PDF read in a child process with limits, so that
// poppler looping on a page, asking for gigabytes or crashing costs one
// document's note and never the window. A fork without exec: the child
// runs poppler on the bytes it already has and writes its answer to a pipe.
// Fork copies only the calling thread, so no other thread of this process
// may be inside glib or poppler at that moment (a lock it held would stay
// locked in the child): poppler users take popplerMutex.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "papers/doc_text.h"
#include "papers/pdf_document.h"
#include "zip/file.h"

namespace velku {

void countExtraction();  // doc_text.cpp

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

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

// The child's whole life: limits, the reading, the answer ("T" and the
// encoded text, or "E" and the reason), then _exit without running this
// process's exit handlers.
[[noreturn]] void childReads(int fd, std::string_view name, std::string_view bytes, const ExtractLimits& limits) {
  // The address-space limit would stop AddressSanitizer's shadow memory
  // from being mapped; under it the time limit alone applies.
  if (!kAddressSanitizer) {
    const rlim_t most = rlim_t(addressSpaceNow() + limits.memory);
    const rlimit memory{most, most};
    (void)::setrlimit(RLIMIT_AS, &memory);
  }
  const rlimit core{0, 0};
  (void)::setrlimit(RLIMIT_CORE, &core);
  DocText text;
  std::string err;
  const std::uint64_t deadline = monotonicMs() + std::uint64_t(limits.seconds) * 1000;
  const bool ok = extractText(name, bytes, text, err, deadline);
  const bool sent = ok ? writeAll(fd, "T") && writeAll(fd, encodeDocText(text)) : writeAll(fd, "E" + err);
  ::_exit(sent ? 0 : 1);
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

bool understand(const std::string& answer, DocText& out, std::string& err) {
  if (answer.size() > 1 && answer[0] == 'E') {
    err = answer.substr(1, 64);
    return false;
  }
  if (!answer.empty() && answer[0] == 'T' && decodeDocText(std::string_view(answer).substr(1), out)) return true;
  err = "damaged";
  return false;
}

}  // namespace

bool extractTextBounded(std::string_view name, std::string_view bytes, DocText& out, std::string& err,
                        const ExtractLimits& limits) {
  out = DocText();
  if (docKind(name, bytes) != DocKind::Pdf) return extractText(name, bytes, out, err);
  countExtraction();
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    err = "no process to read it in";
    return false;
  }
  pid_t pid = -1;
  {
    std::lock_guard<std::mutex> hold(popplerMutex());
    pid = ::fork();
  }
  if (pid == 0) {
    ::close(fds[0]);
    childReads(fds[1], name, bytes, limits);
  }
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    err = "no process to read it in";
    return false;
  }
  std::string answer;
  const std::uint64_t deadline = monotonicMs() + std::uint64_t(limits.seconds) * 1000 + 500;
  const bool inTime = readAnswer(fds[0], deadline, limits.stop, answer);
  ::close(fds[0]);
  const bool clean = reap(pid, !inTime);
  if (!inTime) {
    err = limits.stop && limits.stop->load() ? "stopped" : "took too long";
    return false;
  }
  if (!clean) answer.clear();
  return understand(answer, out, err);
}

}  // namespace velku
