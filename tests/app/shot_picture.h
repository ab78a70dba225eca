// Shared by the tests that run the screenshot mode: a private home with its
// settings, maps saved there, and the written PNG decoded back to pixels
// (pngcheck and Python's zlib read it, so we never only agree with ourselves).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "map/map.h"
#include "rgb.h"
#include "support.h"

namespace velku::test {

inline const Rgb kBackground{12, 11, 14};
inline const Rgb kNodeFill{18, 17, 22};
inline const Rgb kGold{176, 141, 87};
inline const Rgb kBand{19, 18, 24};
inline const Rgb kBandLine{33, 31, 38};

struct Picture {
  int w = 0, h = 0;
  std::string rgba;
  Rgb at(int x, int y) const {
    size_t i = (static_cast<size_t>(y) * w + x) * 4;
    auto byte = [&](size_t k) { return static_cast<unsigned char>(rgba[i + k]); };
    return {byte(0), byte(1), byte(2)};
  }
};

inline std::string shell(const std::string& command, int& status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  status = pclose(p);
  return out;
}

// Decoded by Python's zlib after pngcheck accepted the file.
inline Picture decode(const std::string& png) {
  int status = 0;
  std::string check = shell("pngcheck " + png + " 2>&1", status);
  EXPECT_EQ(status, 0) << check;
  std::string raw = png + ".rgba";
  std::string size =
      shell("python3 " VELKU_SOURCE_DIR "/tests/app/window_png.py " + png + " " + raw, status);
  EXPECT_EQ(status, 0) << size;
  Picture p;
  std::sscanf(size.c_str(), "%d %d", &p.w, &p.h);
  std::ifstream in(raw, std::ios::binary);
  p.rgba.assign(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(p.rgba.size(), static_cast<size_t>(p.w) * p.h * 4);
  return p;
}

// A home and preferences folder with the given settings lines.
struct Home {
  TempDir tmp;
  std::string dir = tmp.path.string();
  std::string settingsPath = dir + "/data/oskavel/velku-mapper/velku-mapper.cfg";
  explicit Home(const std::string& settings = "") {
    std::filesystem::create_directories(dir + "/data/oskavel/velku-mapper");
    std::ofstream(settingsPath) << settings;
  }
  std::vector<std::string> env(const std::string& driver = "dummy") const {
    std::vector<std::string> e = {"SDL_VIDEO_DRIVER=" + driver, "HOME=" + dir,
                                  "XDG_DATA_HOME=" + dir + "/data"};
    // Mesa's GL drivers leave allocations behind in modules they unload;
    // sanitizer builds check leaks on the software renderer's runs only.
    if (driver != "dummy") e.push_back("ASAN_OPTIONS=detect_leaks=0");
    return e;
  }
  std::string saveMap(Map& map, const std::string& name) const {
    std::string path = dir + "/" + name, err;
    EXPECT_TRUE(map.save(path, err)) << err;
    return path;
  }
  std::string settings() const { return readFile(settingsPath); }
};

// Nodes of one title line side by side at y = 0, each w 208.
inline Map rowOfNodes(std::initializer_list<float> xs) {
  Map m;
  for (float x : xs) m.add(x, 0, "A", 208);
  return m;
}

}  // namespace velku::test
