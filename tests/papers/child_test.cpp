// Work in a child process: its answer comes back whole, and a crash costs
// only the child.
#include "papers/child.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace velku {
namespace {

TEST(Child, AnAnswerLongerThanThePipeComesBackWhole) {
  std::string answer;
  const std::string sent(3 << 20, 'x');
  EXPECT_EQ(runInChild([&] { return sent; }, {}, nullptr, answer), ChildEnd::Answered);
  EXPECT_EQ(answer, sent);
}

TEST(Child, ACrashIsTheChildsAloneAndLeavesNoAnswer) {
  std::mutex lock;
  std::string answer = "left over";
  const auto crash = [] {
    std::raise(SIGSEGV);
    return std::string("never");
  };
  EXPECT_EQ(runInChild(crash, {}, &lock, answer), ChildEnd::Failed);
  EXPECT_EQ(answer, "");
  // The lock held across the fork is free again, and the next child answers.
  EXPECT_TRUE(lock.try_lock());
  lock.unlock();
  EXPECT_EQ(runInChild([] { return std::string("fine"); }, {}, &lock, answer), ChildEnd::Answered);
  EXPECT_EQ(answer, "fine");
}

}  // namespace
}  // namespace velku
