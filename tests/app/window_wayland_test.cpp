// The editor on a Wayland desktop: a headless weston of the test's own (the
// kiosk shell gives the window the whole output, as a desktop's maximised
// window), the editor on the sample map with SDL's Wayland driver, its first
// settled frame read back and compared with the frame the offscreen driver
// draws for the same map, size and scale; then a clean quit.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "run_program.h"
#include "shot_picture.h"
#include "xvfb_fixture.h"

namespace velku {
namespace {

using test::decode;
using test::Home;
using test::Picture;
using test::spawn;
using test::TempDir;

constexpr const char* kWeston = "/usr/bin/weston";
constexpr int kWindowW = 1280, kWindowH = 800;  // the editor's first window size

// Polls until the file exists, for at most the deadline.
bool appears(const std::string& path, std::chrono::seconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The exit status after SIGTERM (SDL turns it into a quit request), or -1.
int stop(pid_t pid) {
  kill(pid, SIGTERM);
  return test::waitFor(pid);
}

// A headless weston of its own, at an output scale, in a private runtime folder.
class Weston {
 public:
  explicit Weston(int scale) {
    chmod(runtime.path.c_str(), 0700);
    const std::string socket = "velku-" + std::to_string(getpid());
    pid = spawn({kWeston, "--backend=headless-backend.so", "--shell=kiosk-shell.so", "--use-pixman",
                 "--no-config", "--idle-time=0", "--socket=" + socket, "--log=" + (runtime / "weston.log"),
                 // The output's size is in points: the window fills it at any scale.
                 "--width=" + std::to_string(kWindowW), "--height=" + std::to_string(kWindowH),
                 "--scale=" + std::to_string(scale)},
                {"XDG_RUNTIME_DIR=" + runtime.path.string()});
    if (appears(runtime / socket, std::chrono::seconds(20))) display = socket;
  }
  ~Weston() {
    if (pid > 0) stop(pid);
  }
  std::vector<std::string> env() const {
    return {"XDG_RUNTIME_DIR=" + runtime.path.string(), "WAYLAND_DISPLAY=" + display};
  }
  TempDir runtime;
  pid_t pid = -1;
  std::string display;  // the socket's name, empty when weston did not start
};

// The editor's first settled frame under a video driver, and its exit status
// after a quit request.
struct Frame {
  Picture picture;
  int status = -1;
};

Frame editorFrame(const Home& home, const std::string& driver, std::vector<std::string> extraEnv,
                  const std::string& name) {
  const std::string png = home.dir + "/" + name + ".png";
  std::vector<std::string> env = home.env(driver);
  env.push_back("VELKU_FRAME_DUMP=" + png);
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  pid_t editor = spawn({VELKU_BINARY_DIR "/velku-mapper", "--no-splash",
                        VELKU_SOURCE_DIR "/examples/reading.vkmap"},
                       env);
  Frame f;
  const bool drawn = appears(png, std::chrono::seconds(60));
  f.status = stop(editor);
  EXPECT_TRUE(drawn) << driver << " drew no frame";
  if (drawn) f.picture = decode(png);
  return f;
}

// The share of pixels whose channels differ by more than a little.
double differing(const Picture& a, const Picture& b) {
  if (a.w != b.w || a.h != b.h || a.w == 0) return 1;
  long n = 0;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) {
      const auto p = a.at(x, y), q = b.at(x, y);
      if (std::abs(p.r - q.r) > 8 || std::abs(p.g - q.g) > 8 || std::abs(p.b - q.b) > 8) ++n;
    }
  return static_cast<double>(n) / (static_cast<double>(a.w) * a.h);
}

// The first row from the top whose middle pixel differs from the row above:
// the menu bar's lower edge, the layout's first horizontal line.
int firstEdge(const Picture& p) {
  for (int y = 1; y < p.h; ++y)
    if (!(p.at(p.w / 2, y) == p.at(p.w / 2, y - 1))) return y;
  return -1;
}

class OnWayland : public ::testing::Test {
 protected:
  void SetUp() override {
    // The set-up installs weston; a machine without it fails here rather
    // than passing without having tried.
    ASSERT_EQ(access(kWeston, X_OK), 0) << "weston is missing: scripts/setup.sh installs it";
  }
};

TEST_F(OnWayland, EditorDrawsTheSameFrameAsOffscreenAndQuitsCleanly) {
  Weston weston(1);
  ASSERT_FALSE(weston.display.empty()) << "weston did not start";
  Home home("splash = false\n");
  Frame wayland = editorFrame(home, "wayland", weston.env(), "wayland");
  Home home2("splash = false\n");
  Frame offscreen = editorFrame(home2, "offscreen", {}, "offscreen");
  EXPECT_EQ(wayland.status, 0);
  EXPECT_EQ(offscreen.status, 0);
  ASSERT_EQ(wayland.picture.w, kWindowW);
  ASSERT_EQ(wayland.picture.h, kWindowH);
  EXPECT_LT(differing(wayland.picture, offscreen.picture), 0.001);
}

TEST_F(OnWayland, OutputScaleTwoDrawsAtTheOutputsDensityWithTheSameLayout) {
  Weston one(1), two(2);
  ASSERT_FALSE(one.display.empty() || two.display.empty()) << "weston did not start";
  Home home("splash = false\n");
  Frame a = editorFrame(home, "wayland", one.env(), "scale1");
  Home home2("splash = false\n");
  Frame b = editorFrame(home2, "wayland", two.env(), "scale2");
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(b.status, 0);
  // Twice the pixels each way, the same window in points.
  ASSERT_EQ(b.picture.w, 2 * a.picture.w);
  ASSERT_EQ(b.picture.h, 2 * a.picture.h);
  // The layout scales with the density: the first line down the middle
  // (the menu bar's edge) lies twice as far down, give or take rounding.
  const int edge1 = firstEdge(a.picture), edge2 = firstEdge(b.picture);
  ASSERT_GT(edge1, 0);
  EXPECT_NEAR(edge2, 2 * edge1, 3);
}

TEST_F(OnWayland, ScreenshotModeWorksThere) {
  Weston weston(1);
  ASSERT_FALSE(weston.display.empty()) << "weston did not start";
  Home home;
  const std::string map = VELKU_SOURCE_DIR "/examples/reading.vkmap";
  std::vector<std::string> env = home.env("wayland");
  for (const std::string& e : weston.env()) env.push_back(e);
  // The kiosk shell gives the window the output's size, so the frame asks
  // for that size.
  const std::string size = std::to_string(kWindowW) + "x" + std::to_string(kWindowH);
  auto wl = test::runProgram({"--shot", home.dir + "/wl.png", "--size", size, map}, home.dir, env);
  ASSERT_EQ(wl.status, 0) << wl;
  auto off =
      test::runProgram({"--shot", home.dir + "/off.png", "--size", size, map}, home.dir, home.env("offscreen"));
  ASSERT_EQ(off.status, 0) << off;
  EXPECT_LT(differing(decode(home.dir + "/wl.png"), decode(home.dir + "/off.png")), 0.001);
}

}  // namespace
}  // namespace velku
