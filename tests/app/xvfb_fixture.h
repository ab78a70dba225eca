// The editor run under an X server of its own (Xvfb), with a Python script
// that acts on it through xdotool as a person would.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support.h"

namespace velku::test {

inline pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  pid_t pid = fork();
  if (pid == 0) {
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// The exit status, or -1 when the process had to be killed after a minute
// (a safety net against a hung test, not a measurement).
inline int waitFor(pid_t pid) {
  for (int i = 0; i < 600; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// One X server for the suite, on a free display it finds itself.
class UnderXvfb : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (access("/usr/bin/Xvfb", X_OK) != 0) return;
    // The server picks a free display itself and writes its number once it
    // takes clients: tests running side by side never share one, nor take
    // a number another server already holds for one it merely answers on.
    int fds[2];
    if (pipe(fds) != 0) return;
    server = fork();
    if (server == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten",
            "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    char c = 0;
    while (server > 0 && poll(&ready, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) {
      display = ":" + number;
      return;
    }
    if (server > 0) {
      kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
    }
    server = -1;
  }
  static void TearDownTestSuite() {
    if (server > 0) {
      kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
    }
    server = -1;
    display.clear();
  }
  void SetUp() override {
    if (display.empty()) GTEST_SKIP() << "no Xvfb";
  }

  // Runs the editor with args while the script in tests/app acts on it
  // (by default the close request) with scriptArgs; the editor's exit
  // status. File dialogs are zenity's, which xdotool can drive.
  int runAndClose(const std::vector<std::string>& args, const char* script = "window_close.py",
                  const std::vector<std::string>& scriptArgs = {}) {
    std::vector<std::string> env = {"DISPLAY=" + display, "SDL_VIDEO_DRIVER=x11",
                                    "SDL_FILE_DIALOG_DRIVER=zenity",
                                    "HOME=" + home, "XDG_DATA_HOME=" + home + "/data",
                                    // Mesa's GL driver leaves allocations behind in modules
                                    // it unloads; not this program's to free.
                                    "ASAN_OPTIONS=detect_leaks=0"};
    std::vector<std::string> argv = {VELKU_BINARY_DIR "/velku-mapper"};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t editor = spawn(argv, env);
    std::vector<std::string> closerArgs = {"python3", std::string(VELKU_SOURCE_DIR "/tests/app/") + script};
    closerArgs.insert(closerArgs.end(), scriptArgs.begin(), scriptArgs.end());
    pid_t closer = spawn(closerArgs, {"DISPLAY=" + display});
    EXPECT_EQ(waitFor(closer), 0);
    return waitFor(editor);
  }
  std::string settings() const {
    std::ifstream in(home + "/data/oskavel/velku-mapper/velku-mapper.cfg");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  TempDir homeDir;
  std::string home = homeDir.path.string();
  static inline pid_t server = -1;
  static inline std::string display;
};

}  // namespace velku::test
