// Shaping and rasterising on the canvas text engine, with SDL's software
// renderer (dummy video driver) and DejaVu Serif / DejaVu Sans Mono.
//
// Input: 10,000 distinct words of 3 to 10 lower-case letters from a fixed
// generator, titles and bodies alternating (5,000 per slot, so the second
// pass stays within each slot's line cache). Cold: every cache and the atlas
// emptied, then every word shaped and the glyphs of each rasterised at the
// quarter-pixel offsets a drawing pass asks for. Cached: the same words
// shaped again, all hits.
#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "text/text_engine.h"

namespace {

using velku::FaceSlot;
using velku::TextEngine;

const char* const kSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
const char* const kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

std::vector<std::string> makeWords(int count) {
  std::vector<std::string> words;
  uint32_t x = 0x9E3779B9;
  auto next = [&x] { x ^= x << 13; x ^= x >> 17; x ^= x << 5; return x; };
  for (int i = 0; i < count; ++i) {
    std::string w(3 + next() % 8, 'a');
    for (char& c : w) c = char('a' + next() % 26);
    for (int n = i; n > 0; n /= 26) w += char('a' + n % 26);  // the index makes it distinct
    words.push_back(w + "-");
  }
  return words;
}

struct Setup {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  TextEngine text;
  std::vector<std::string> words;
  bool ok = false;

  Setup() {
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "dummy");
    std::string err;
    ok = SDL_Init(SDL_INIT_VIDEO) &&
         SDL_CreateWindowAndRenderer("bench", 64, 64, 0, &window, &renderer) &&
         text.init(renderer, err) && text.loadFace(FaceSlot::Title, kSerif, 19, 400, err) &&
         text.loadFace(FaceSlot::Body, kMono, 13, 400, err);
    if (!ok) std::fprintf(stderr, "set-up failed: %s %s\n", err.c_str(), SDL_GetError());
    text.setFeatures("calt,liga,kern");
    words = makeWords(10000);
  }
  FaceSlot slotOf(size_t i) const { return i % 2 ? FaceSlot::Body : FaceSlot::Title; }
};

Setup& setup() {
  static Setup s;
  return s;
}

void rasterise(TextEngine& text, FaceSlot slot, const velku::ShapedLine& line, float x) {
  for (size_t i = 0; i < line.glyphs.size(); ++i) {
    float gx = x + line.penX[i] + line.glyphs[i].dx;
    int quarter = int((gx - std::floor(gx)) * 4);
    benchmark::DoNotOptimize(text.glyph(slot, line.glyphs[i].glyph, quarter));
  }
}

void BM_ShapeAndRasteriseCold(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ok) return state.SkipWithError("no renderer or fonts");
  for (auto _ : state) {
    state.PauseTiming();
    s.text.dropCaches();
    state.ResumeTiming();
    for (size_t i = 0; i < s.words.size(); ++i) {
      const velku::ShapedLine& line = s.text.shape(s.slotOf(i), s.words[i]);
      rasterise(s.text, s.slotOf(i), line, float(i % 7) * 0.3f);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations() * s.words.size()));
  state.counters["words"] = double(s.words.size());
  state.counters["glyphs"] = double(s.text.cachedGlyphs(FaceSlot::Title) +
                                    s.text.cachedGlyphs(FaceSlot::Body));
}
BENCHMARK(BM_ShapeAndRasteriseCold)->Unit(benchmark::kMillisecond);

void BM_ShapeCold(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ok) return state.SkipWithError("no renderer or fonts");
  for (auto _ : state) {
    state.PauseTiming();
    s.text.dropCaches();
    state.ResumeTiming();
    for (size_t i = 0; i < s.words.size(); ++i)
      benchmark::DoNotOptimize(&s.text.shape(s.slotOf(i), s.words[i]));
  }
  state.SetItemsProcessed(int64_t(state.iterations() * s.words.size()));
}
BENCHMARK(BM_ShapeCold)->Unit(benchmark::kMillisecond);

void BM_ShapeCached(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ok) return state.SkipWithError("no renderer or fonts");
  s.text.dropCaches();
  for (size_t i = 0; i < s.words.size(); ++i) (void)s.text.shape(s.slotOf(i), s.words[i]);
  for (auto _ : state)
    for (size_t i = 0; i < s.words.size(); ++i)
      benchmark::DoNotOptimize(&s.text.shape(s.slotOf(i), s.words[i]));
  state.SetItemsProcessed(int64_t(state.iterations() * s.words.size()));
  state.counters["time_per_line"] = benchmark::Counter(
      double(state.iterations() * s.words.size()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ShapeCached)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
