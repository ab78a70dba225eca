// Inflate and CRC-32 against zlib on the same inputs, in the same run.
//
// Inputs, about 50 MB each: "text" (generated prose from a small
// vocabulary), "binary" (the programs in /usr/bin, concatenated) and
// "random" (Mersenne Twister bytes); each is deflated raw by zlib at levels
// 6 and 9 once, outside the timing. Throughput counts decoded bytes.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <cstring>
#include <random>
#include <sstream>

#include "files/crc32.h"
#include "support.h"
#include "zip/zip.h"

namespace {

// Builds the three inputs lazily and keeps each in a static map, so every benchmark that asks for
// the same kind, or kind and level, reuses one buffer instead of regenerating 50 MB. Kinds are
// numbered 0 text, 1 binary, 2 random; packed deflates an input through the test helper on first
// request. The inflate pair runs over all six kind and level pairs, and the CRC pair reads the
// random input. kSize is 50 << 20, i.e. 52,428,800 bytes.
constexpr std::size_t kSize = 50u << 20;

std::string text() {
  static const char* words[] = {"the ", "map ", "of ", "what ", "you ", "know, ", "with ", "papers ", "attached. ",
                                "node ", "link ", "canvas ", "document ", "archive ", "inflate\n", "tidy ", "layout "};
  std::mt19937 rng(1);
  std::string s;
  // Words are at most 10 bytes, so the loop overshoots kSize by at most 9 before the resize trims
  // it; the extra 16 avoids a regrowth.
  s.reserve(kSize + 16);
  while (s.size() < kSize) s += words[rng() % 17];
  s.resize(kSize);
  return s;
}

std::string binary() {
  std::string s;
  for (const auto& e : std::filesystem::directory_iterator("/usr/bin")) {
    // The last file read may push past kSize; the resize below trims it, and a smaller /usr/bin
    // simply yields a shorter input.
    if (s.size() >= kSize) break;
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream b;
    b << in.rdbuf();
    s += b.str();
  }
  s.resize(std::min(s.size(), kSize));
  return s;
}

std::string noise() {
  std::mt19937_64 rng(2);
  std::string s(kSize, '\0');
  // kSize is a multiple of 8, so each 64-bit draw fills exactly eight bytes and no tail is left as
  // zeros.
  for (std::size_t i = 0; i + 8 <= s.size(); i += 8) {
    const std::uint64_t v = rng();
    std::memcpy(s.data() + i, &v, 8);
  }
  return s;
}

const std::string& input(int kind) {
  static std::map<int, std::string> cache;
  auto it = cache.find(kind);
  if (it == cache.end()) it = cache.emplace(kind, kind == 0 ? text() : kind == 1 ? binary() : noise()).first;
  return it->second;
}

const std::string& packed(int kind, int level) {
  static std::map<std::pair<int, int>, std::string> cache;
  auto key = std::make_pair(kind, level);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, velku::test::zlibDeflate(input(kind), level)).first;
  return it->second;
}

const char* kKinds[] = {"text", "binary", "random"};

void BM_InflateOurs(benchmark::State& state) {
  const int kind = int(state.range(0)), level = int(state.range(1));
  const std::string& in = packed(kind, level);
  // The decoded size is passed to ours as a hint, and any other output length counts as a failure.
  const std::size_t n = input(kind).size();
  for (auto _ : state) {
    std::string out, err;
    if (!velku::zip::inflate(in.data(), in.size(), n, out, err) || out.size() != n) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(n));
  state.SetLabel(std::string(kKinds[kind]) + " level " + std::to_string(level));
}

void BM_InflateZlib(benchmark::State& state) {
  const int kind = int(state.range(0)), level = int(state.range(1));
  const std::string& in = packed(kind, level);
  const std::size_t n = input(kind).size();
  for (auto _ : state) {
    // Allocating inside the loop charges both decoders the same allocation cost.
    std::string out(n, '\0');  // the same single output buffer ours fills
    z_stream z{};
    // Negative window bits select raw deflate with no header, matching how packed made the
    // streams.
    inflateInit2(&z, -15);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    // The output buffer already holds the whole result, so one Z_FINISH call must reach the
    // stream's end.
    if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("zlib failed");
    inflateEnd(&z);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(n));
  state.SetLabel(std::string(kKinds[kind]) + " level " + std::to_string(level));
}

void inflateArgs(benchmark::internal::Benchmark* b) {
  // Registers six runs per function: kinds 0 to 2, each at levels 6 and 9.
  for (int kind = 0; kind < 3; ++kind)
    for (int level : {6, 9}) b->Args({kind, level});
  b->Unit(benchmark::kMillisecond)->MinTime(0.5);
}

BENCHMARK(BM_InflateOurs)->Apply(inflateArgs);
BENCHMARK(BM_InflateZlib)->Apply(inflateArgs);

void BM_Crc32Ours(benchmark::State& state) {
  const std::string& in = input(2);
  for (auto _ : state) benchmark::DoNotOptimize(velku::crc32(in.data(), in.size()));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(in.size()));
}

void BM_Crc32Zlib(benchmark::State& state) {
  const std::string& in = input(2);
  for (auto _ : state)
    benchmark::DoNotOptimize(::crc32(0, reinterpret_cast<const Bytef*>(in.data()), uInt(in.size())));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(in.size()));
}

BENCHMARK(BM_Crc32Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc32Zlib)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
