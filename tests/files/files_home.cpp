// Every test program of the files and zip libraries runs with XDG_DATA_HOME
// in a fresh temporary folder: writes in place keep their journals there,
// never in a real user's preferences folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace velku::test {
namespace {

class FilesHome : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/velku-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

 private:
  std::filesystem::path root_;
};

[[maybe_unused]] auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new FilesHome);

}  // namespace
}  // namespace velku::test
