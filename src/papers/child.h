// Work a library may crash, loop or run out of memory on, done in a child
// process with limits, so that it costs that one piece of work and never
// the program. A fork without exec: the child runs the work on what it
// already holds and writes its answer to a pipe. Fork copies only the
// calling thread, so a lock another thread may hold inside the library is
// passed in and held across the fork.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace velku {

struct ChildLimits {
  std::uint32_t seconds = 20;                     // wall time
  std::uint64_t memory = std::uint64_t(2) << 30;  // address space the work may add to what the
                                                  // process held when it began
  const std::atomic<bool>* stop = nullptr;        // when it turns true the child is ended
};

enum class ChildEnd {
  Answered,   // the work ran to its end; answer holds what it returned
  Failed,     // the child crashed or was killed by its limits
  Overran,    // the time ran out
  Stopped,    // limits.stop turned true
  NoProcess,  // no pipe or no process could be made
};

// The milliseconds of a clock that only goes forward.
std::uint64_t monotonicMs();

// Runs work in a child process under limits, holding forkLock (when given)
// while it forks; answer is what work returned when the child answered.
ChildEnd runInChild(const std::function<std::string()>& work, const ChildLimits& limits,
                    std::mutex* forkLock, std::string& answer);

}  // namespace velku
