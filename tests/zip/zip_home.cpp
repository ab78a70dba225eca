// Every test program of the zip library runs with XDG_DATA_HOME in a fresh
// temporary folder: writes in place keep their journals there, never in a
// real user's preferences folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace velku::test {
namespace {

class ZipHome : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/velku-zip-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

 private:
  std::filesystem::path root_;
};

[[maybe_unused]] auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new ZipHome);

}  // namespace
}  // namespace velku::test
