// Signals around a file write: a size limit or a closed pipe fails the
// write instead of ending the process, and a temporary file being written
// is removed before an interrupt, a termination or a hang-up ends it.
#pragma once

#include <csignal>
#include <string>

namespace velku {

// Held while a write is under way (writes on several threads may hold it
// at once). SIGXFSZ and SIGPIPE are ignored; SIGINT, SIGTERM and SIGHUP
// remove every registered temporary file and then end the process as they
// would have. Where a program has its own handler for one of them (as the
// window library has for SIGINT and SIGTERM), that handler is called once
// the last write is over instead, and the write finishes.
class WriteSignals {
 public:
  WriteSignals();
  ~WriteSignals();
  WriteSignals(const WriteSignals&) = delete;
  WriteSignals& operator=(const WriteSignals&) = delete;
};

// Holds back SIGINT, SIGTERM and SIGHUP in this thread while it lives, so
// that a temporary file is registered before they can end the process.
class HoldEndingSignals {
 public:
  HoldEndingSignals();
  ~HoldEndingSignals();
  HoldEndingSignals(const HoldEndingSignals&) = delete;
  HoldEndingSignals& operator=(const HoldEndingSignals&) = delete;

 private:
  sigset_t before_;
};

// A temporary file that a fatal signal removes while the object lives.
class DoomedTemp {
 public:
  explicit DoomedTemp(const std::string& path);
  ~DoomedTemp();
  DoomedTemp(const DoomedTemp&) = delete;
  DoomedTemp& operator=(const DoomedTemp&) = delete;

 private:
  int slot_ = -1;
};

}  // namespace velku
