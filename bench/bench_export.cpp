// Printing and picture export. Inputs, all built here:
// - a map of 1,000 nodes in a tree (ten children per node down to the
//   leaves), every node with a two-line body, every link labelled, and 20
//   documents of 64 KB on the first nodes, saved as a .vkmap file;
// - a 1920 x 1080 RGBA frame for the PNG writer.
// BM_PdfFromMapFile is the work of --pdf: load the map file, print it with
// the DejaVu fonts, write the PDF. Target: under one second.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "export/pdf.h"
#include "export/png.h"

namespace {

using namespace velku;

const std::string serif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
const std::string mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

Map thousandNodes() {
  Map map;
  map.title = "Benchmark map";
  std::vector<int> depth;
  for (int i = 0; i < 1000; ++i) {
    const int d = i == 0 ? 0 : depth[(i - 1) / 10] + 1;
    depth.push_back(d);
    const NodeId id = map.add(d * 280.0f, i * 64.0f, "Node " + std::to_string(i) + " office", 208);
    map.find(id)->body = "first line of the body\nsecond line, a little longer than the first";
    if (i > 0) map.connect(static_cast<NodeId>((i - 1) / 10 + 1), id, "link " + std::to_string(i));
  }
  for (int k = 0; k < 20; ++k)
    map.attach(static_cast<NodeId>(k + 1), "paper" + std::to_string(k) + ".pdf",
               std::string(64 * 1024, static_cast<char>('a' + k)));
  return map;
}

PdfOptions options() {
  PdfOptions o;
  o.serifFont = serif;
  o.monoFont = mono;
  return o;
}

void BM_PdfFromMapFile(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / "velku-bench-export";
  std::filesystem::create_directories(dir);
  const std::string mapPath = (dir / "bench.vkmap").string(), pdfPath = (dir / "bench.pdf").string();
  std::string err;
  if (Map source = thousandNodes(); !source.save(mapPath, err)) state.SkipWithError(err.c_str());
  for (auto _ : state) {
    Map map;
    if (!map.load(mapPath, err) || !exportMapPdf(pdfPath, map, options(), err)) {
      state.SkipWithError(err.c_str());
      break;
    }
  }
  state.counters["pdf_bytes"] = static_cast<double>(std::filesystem::file_size(pdfPath));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PdfFromMapFile)->Unit(benchmark::kMillisecond);

// Building the file in memory only; with fit off at scale 0.5 the plate is
// a grid of pages.
void BM_BuildMapPdf(benchmark::State& state) {
  const Map map = thousandNodes();
  PdfOptions o = options();
  o.fit = state.range(0) != 0;
  o.plateScale = 0.5f;
  std::string pdf, err;
  for (auto _ : state)
    if (!buildMapPdf(map, o, pdf, err)) state.SkipWithError(err.c_str());
  state.counters["pdf_bytes"] = static_cast<double>(pdf.size());
}
BENCHMARK(BM_BuildMapPdf)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_PngEncode(benchmark::State& state) {
  std::vector<std::uint8_t> pixels(4u * 1920 * 1080);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
  std::string file, err;
  for (auto _ : state)
    if (!png::encode(1920, 1080, pixels.data(), file, err)) state.SkipWithError(err.c_str());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * pixels.size());
}
BENCHMARK(BM_PngEncode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
