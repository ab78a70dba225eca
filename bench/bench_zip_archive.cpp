// Loading and durably saving a map with 200 MB of documents, against the
// plain file tools on the same file in the same run: `cat` to /dev/null
// for loading and `cp` followed by `sync` of the copy for saving.
//
// BM_Load opens the map, which leaves large documents in the file until
// they are needed; BM_LoadAndReadEveryDocument then reads them all, as a
// save or an extract does, which is what every load did before.
//
// BM_ReadIntoFreshMemory is the least any load must do: the same file read
// with pread into twenty fresh, uninitialised 10 MB buffers (huge pages
// asked for, as the reader does), with no archive or map work at all. The
// kernel clears every fresh page before handing it over, which a read into
// one small reused buffer, as cat does, never pays.
//
// The map has ten nodes with two 10 MB documents each (random bytes, so
// nothing in them is special); its file lives in a scratch folder under
// the current directory, which should be on a real disk.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "map/map.h"

namespace {

const std::string kFolder = "bench-zip-archive";
const std::string kFile = kFolder + "/docs.vkmap";

velku::Map makeMap() {
  velku::Map m;
  std::mt19937_64 rng(5);
  for (int i = 0; i < 10; ++i) {
    const velku::NodeId id = m.add(float(i) * 250, 0, "node " + std::to_string(i), 208);
    for (int j = 0; j < 2; ++j) {
      std::string bytes(10u << 20, '\0');
      for (std::size_t k = 0; k + 8 <= bytes.size(); k += 8) {
        const std::uint64_t v = rng();
        std::memcpy(bytes.data() + k, &v, 8);
      }
      m.attach(id, "paper" + std::to_string(j) + ".pdf", std::move(bytes));
    }
  }
  return m;
}

velku::Map& theMap() {
  static velku::Map m = [] {
    std::filesystem::create_directories(kFolder);
    velku::Map made = makeMap();
    std::string err;
    if (!made.save(kFile, err)) std::abort();
    return made;
  }();
  return m;
}

void shell(benchmark::State& state, const std::string& command) {
  if (std::system(command.c_str()) != 0) state.SkipWithError(command.c_str());
}

// Opens the map, and with everything reads every document too.
void load(benchmark::State& state, bool everything) {
  theMap();
  for (auto _ : state) {
    velku::Map m;
    std::string err;
    if (!m.load(kFile, err)) state.SkipWithError(err.c_str());
    for (const velku::Doc& d : m.docs)
      if (everything && !d.bytes.fetch(err)) state.SkipWithError(err.c_str());
    benchmark::DoNotOptimize(m.docs.data());
  }
}

void BM_Load(benchmark::State& state) { load(state, false); }
void BM_LoadAndReadEveryDocument(benchmark::State& state) { load(state, true); }

void BM_CatToDevNull(benchmark::State& state) {
  theMap();
  for (auto _ : state) shell(state, "cat " + kFile + " > /dev/null");
}

void BM_SaveDurably(benchmark::State& state) {
  velku::Map& m = theMap();
  for (auto _ : state) {
    std::string err;
    if (!m.save(kFolder + "/saved.vkmap", err)) state.SkipWithError(err.c_str());
  }
}

void BM_ReadIntoFreshMemory(benchmark::State& state) {
  theMap();
  constexpr std::size_t kPiece = 10u << 20, kHuge = 2u << 20;
  const int fd = ::open(kFile.c_str(), O_RDONLY | O_CLOEXEC);
  for (auto _ : state) {
    std::vector<std::unique_ptr<char[]>> pieces;
    for (off_t at = 0;; at += off_t(kPiece)) {
      pieces.push_back(std::make_unique_for_overwrite<char[]>(kPiece));
      const auto p = reinterpret_cast<std::uintptr_t>(pieces.back().get());
      const auto first = (p + kHuge - 1) & ~(kHuge - 1), last = (p + kPiece) & ~(kHuge - 1);
      (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
      if (::pread(fd, pieces.back().get(), kPiece, at) < off_t(kPiece)) break;
    }
    benchmark::DoNotOptimize(pieces.data());
  }
  ::close(fd);
}

void BM_CopyAndSync(benchmark::State& state) {
  theMap();
  for (auto _ : state) shell(state, "cp " + kFile + " " + kFolder + "/copy.vkmap && sync " + kFolder + "/copy.vkmap");
}

BENCHMARK(BM_CatToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_LoadAndReadEveryDocument)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_ReadIntoFreshMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_CopyAndSync)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_SaveDurably)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
