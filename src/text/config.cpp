// Config: loading the settings file line by line, holding every number to
// its range, and writing the file back with its comments.
#include "text/config.h"

#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_stdinc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale>
#include <sstream>
#include <string_view>

#include "files/file.h"
#include "map/lines.h"
#include "map/map.h"

namespace velku {
namespace {

struct StringKey { const char* key; std::string Config::*field; };
// A float setting with the range its value is held to after loading: far
// beyond anything useful, so only values that would break the drawing (a
// box a billion pixels tall, a node height of infinity) are cut back.
struct FloatKey { const char* key; float Config::*field; float low, high; };
struct BoolKey { const char* key; bool Config::*field; };

constexpr StringKey kStringKeys[] = {
    {"serif_font", &Config::serif_font},
    {"mono_font", &Config::mono_font},
    {"features", &Config::features},
};

constexpr FloatKey kFloatKeys[] = {
    {"title_size", &Config::title_size, 6, 1000},
    {"body_size", &Config::body_size, 6, 1000},
    {"ui_font_size", &Config::ui_font_size, -1000, 1000},
    {"weight", &Config::weight, -1000, 1000},
    {"gamma", &Config::gamma, -100, 100},
    {"node_width", &Config::node_width, 60, 10000},
    {"node_min_height", &Config::node_min_height, -10000, 10000},
    {"node_pad", &Config::node_pad, -1000, 1000},
    {"zoom", &Config::zoom, 0.1f, 8},
    {"tidy_gap_x", &Config::tidy_gap_x, -10000, 10000},
    {"tidy_gap_y", &Config::tidy_gap_y, -10000, 10000},
    {"pdf_margin_pt", &Config::pdf_margin_pt, -1000, 1000},
};

constexpr BoolKey kBoolKeys[] = {
    {"dots", &Config::dots},
    {"zen", &Config::zen},
    {"curved_edges", &Config::curved_edges},
    {"show_bodies", &Config::show_bodies},
    {"splash", &Config::splash},
    {"pdf_a4", &Config::pdf_a4},
    {"pdf_landscape", &Config::pdf_landscape},
};

// atoi would wrap a number past 32 bits; strtoll saturates, and the value
// is then held to the int's range.
int readInt(const std::string& value) {
  long long v = std::strtoll(value.c_str(), nullptr, 10);
  return int(std::clamp<long long>(v, std::numeric_limits<int>::min(),
                                   std::numeric_limits<int>::max()));
}

void setValue(Config& c, std::string_view key, const std::string& value) {
  for (const auto& k : kStringKeys)
    if (key == k.key) return void(c.*k.field = value);
  for (const auto& k : kFloatKeys)
    if (key == k.key) return void(c.*k.field = std::strtof(value.c_str(), nullptr));
  for (const auto& k : kBoolKeys)
    if (key == k.key) return void(c.*k.field = value == "1" || value == "true" || value == "yes");
  if (key == "splash_ms") c.splash_ms = readInt(value);
}

void readLine(Config& c, std::string_view line) {
  line = trim(line);
  if (line.empty() || line.front() == '#') return;
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return;
  setValue(c, trim(line.substr(0, eq)), std::string(trim(line.substr(eq + 1))));
}

// strtof reads "nan" and "inf"; such a value keeps the setting's default.
// A zoom out of its range is not cut back but starts at 1.
void limit(Config& c) {
  const Config defaults;
  for (const auto& k : kFloatKeys) {
    float& v = c.*k.field;
    if (!std::isfinite(v)) v = defaults.*k.field;
    if (k.field == &Config::zoom) {
      if (v < k.low || v > k.high) v = defaults.zoom;
    } else {
      v = std::clamp(v, k.low, k.high);
    }
  }
}

}  // namespace

bool settingRange(const std::string& key, float& low, float& high) {
  for (const auto& k : kFloatKeys) {
    if (key != k.key) continue;
    low = k.low;
    high = k.high;
    return true;
  }
  return false;
}

bool Config::load(const std::string& path) {
  bool ok = false;
  std::string text = readTextFile(path, ok);
  if (!ok) return false;
  std::string_view rest = text;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    readLine(*this, rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  limit(*this);
  return true;
}

std::string settingsText(const Config& c) {
  std::ostringstream o;
  o.imbue(std::locale::classic());  // a full stop as decimal separator everywhere
  o << "# velku mapper. Written on exit; edit it while the map is closed.\n"
    << "# Empty font paths mean discover one -- see findSystemFont.\n"
    << "serif_font = " << c.serif_font << "\n"
    << "mono_font = " << c.mono_font << "\n"
    << "title_size = " << c.title_size << "\n"
    << "body_size = " << c.body_size << "\n"
    << "ui_font_size = " << c.ui_font_size << "\n"
    << "weight = " << c.weight << "\n"
    << "gamma = " << c.gamma << "\n"
    << "features = " << c.features << "\n"
    << "\n"
    << "# The canvas. node_width sets where titles wrap, which is the one\n"
    << "# number that decides how a map reads.\n"
    << "node_width = " << c.node_width << "\n"
    << "node_min_height = " << c.node_min_height << "\n"
    << "node_pad = " << c.node_pad << "\n"
    << "zoom = " << c.zoom << "\n"
    << "dots = " << int(c.dots) << "\n"
    << "zen = " << int(c.zen) << "\n"
    << "curved_edges = " << int(c.curved_edges) << "\n"
    << "show_bodies = " << int(c.show_bodies) << "\n"
    << "tidy_gap_x = " << c.tidy_gap_x << "\n"
    << "tidy_gap_y = " << c.tidy_gap_y << "\n"
    << "\n"
    << "# The startup mark. splash_ms is how long it lingers.\n"
    << "splash = " << int(c.splash) << "\n"
    << "splash_ms = " << c.splash_ms << "\n"
    << "\n"
    << "# Printing. Ink on cream, landscape by default.\n"
    << "pdf_margin_pt = " << c.pdf_margin_pt << "\n"
    << "pdf_a4 = " << int(c.pdf_a4) << "\n"
    << "pdf_landscape = " << int(c.pdf_landscape) << "\n";
  return o.str();
}

// Written through the one writer: a crash or a full disk leaves the old
// file whole, and a settings file the user made read-only stays as it is.
bool Config::save(const std::string& path) const {
  std::string err;
  return writeFileSafely(path, settingsText(*this), err);
}

std::string prefFolder() {
  char* p = SDL_GetPrefPath("oskavel", "velku-mapper");
  if (!p) return "";
  std::string path = p;
  SDL_free(p);
  return path;
}

// SDL's rule for the folder on Linux and the other Unix systems, without
// creating anything; elsewhere SDL is asked (and creates it).
std::string prefFolderPath() {
#if defined(__unix__)
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (!data && !home) return "";
  const std::string base = data ? std::string(data) : std::string(home) + "/.local/share";
  return base + "/oskavel/velku-mapper/";
#else
  return prefFolder();
#endif
}

std::string prefFile(const std::string& prefPath, const std::string& name) {
  return prefPath.empty() ? name : prefPath + name;
}

}  // namespace velku
