// Every test program of the text library runs with HOME and XDG_DATA_HOME in
// fresh temporary folders, so no test reads or writes a real user's settings,
// and with SDL's software video driver, so no display is needed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "test_home.h"

namespace velku::test {
namespace {

std::filesystem::path gRoot;

class TestHome : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/velku-text-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    gRoot = pattern;
    std::filesystem::create_directories(gRoot / "home");
    std::filesystem::create_directories(gRoot / "data");
    setenv("HOME", (gRoot / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (gRoot / "data").c_str(), 1);
    unsetenv("USERPROFILE");
    setenv("SDL_VIDEO_DRIVER", "dummy", 1);
  }
  void TearDown() override { std::filesystem::remove_all(gRoot); }
};

[[maybe_unused]] auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new TestHome);

}  // namespace

std::filesystem::path tempRoot() { return gRoot; }

std::string writeTemp(const std::string& name, const std::string& bytes) {
  std::string path = (gRoot / name).string();
  writeFile(path, bytes);
  return path;
}

}  // namespace velku::test
