/*
 * Runs the built program in a forked child whose standard output and error go to files in a
 * temporary directory, waits for it, then reads both files back into an Outcome with its exit
 * status.
 */
#include "run_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velku::test {

std::ostream& operator<<(std::ostream& os, const Outcome& r) {
  return os << "status " << r.status << "\n--- stdout\n" << r.out << "--- stderr\n" << r.err;
}

Outcome runProgram(const std::vector<std::string>& args, const std::string& cwd, const std::vector<std::string>& env) {
  TempDir dir;
  std::string outPath = dir.file("out"), errPath = dir.file("err");
  std::string program = std::string(VELKU_BINARY_DIR) + "/velku-mapper";
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    // A failed chdir exits with 127, as a failed execv does, so both show as status 127.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv{program.data()};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  Outcome r;
  // A child ended by a signal reports -1 rather than a status.
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  r.out = readFile(outPath);
  r.err = readFile(errPath);
  return r;
}

}  // namespace velku::test
