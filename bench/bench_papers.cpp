// Documents' text: the first reading of a paper (pages per second, in this
// process and in the bounded child), a second opening through the cache,
// and a search of 200 papers once read.
//
// Input: one "paper" made by qpdf from the PDFs Debian installs on this
// machine (the libtasn1 manual and the shared-mime-info reference,
// three copies of each under other names so qpdf shares nothing between
// them: about 1.2 MB and 159 pages). The search holds 200 such papers'
// text (about 240 MB of PDF as embedded), each its own copy in memory.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "papers/doc_index.h"
#include "papers/doc_text.h"
#include "papers/text_search.h"
#include "support.h"

namespace {

using namespace velku;

constexpr const char* kManuals[] = {"/usr/share/doc/libtasn1-doc/libtasn1.pdf",
                                    "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf"};

const std::string& paper() {
  static const std::string bytes = [] {
    static test::TempDir dir;
    std::string pages;
    for (int copy = 0; copy < 3; ++copy)
      for (int m = 0; m < 2; ++m) {
        const std::string name = dir / ("m" + std::to_string(copy) + std::to_string(m) + ".pdf");
        std::filesystem::copy_file(kManuals[m], name);
        pages += " " + test::quote(name);
      }
    const std::string out = dir / "paper.pdf";
    if (test::run("qpdf --empty --pages" + pages + " -- " + test::quote(out)) != 0) return std::string();
    return test::readFile(out);
  }();
  return bytes;
}

const DocText& paperText() {
  static const DocText text = [] {
    DocText t;
    std::string err;
    (void)extractText("paper.pdf", paper(), t, err);
    return t;
  }();
  return text;
}

bool ready(benchmark::State& state) {
  if (!paper().empty()) return true;
  state.SkipWithError("the Debian manuals or qpdf are missing");
  return false;
}

void BM_FirstExtraction(benchmark::State& state) {
  if (!ready(state)) return;
  std::uint32_t pages = 0;
  for (auto _ : state) {
    DocText t;
    std::string err;
    if (!extractText("paper.pdf", paper(), t, err)) state.SkipWithError(err.c_str());
    pages = t.pages;
  }
  state.counters["pages/s"] = benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["PDF MB"] = double(paper().size()) / 1e6;
}
BENCHMARK(BM_FirstExtraction)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_FirstExtractionBounded(benchmark::State& state) {
  if (!ready(state)) return;
  std::uint32_t pages = 0;
  for (auto _ : state) {
    DocText t;
    std::string err;
    if (!extractTextBounded("paper.pdf", paper(), t, err)) state.SkipWithError(err.c_str());
    pages = t.pages;
  }
  state.counters["pages/s"] = benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FirstExtractionBounded)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A second opening: CRC-32 of the bytes, the cache file read and checked,
// the text folded.
void BM_CachedPaper(benchmark::State& state) {
  if (!ready(state)) return;
  test::TempDir prefs;
  const TextCache cache(prefs / "index/");
  const SharedBytes bytes(paper());
  (void)indexDocument("paper.pdf", bytes, &cache);
  for (auto _ : state) benchmark::DoNotOptimize(indexDocument("paper.pdf", bytes, &cache));
  state.counters["cache KB"] = double(encodeCacheFile(0, 0, paperText(), "").size()) / 1e3;
}
BENCHMARK(BM_CachedPaper)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::vector<SearchDoc>& twoHundred() {
  static const std::vector<SearchDoc> docs = [] {
    std::vector<SearchDoc> out;
    const SearchDoc one = makeSearchDoc("paper.pdf", paperText(), "");
    for (int i = 0; i < 200; ++i) {
      out.push_back(one);
      out.back().name = "paper" + std::to_string(i) + ".pdf";
    }
    return out;
  }();
  return docs;
}

void search(benchmark::State& state, const char* words) {
  if (!ready(state)) return;
  const std::vector<SearchDoc>& docs = twoHundred();
  std::size_t total = 0;
  for (auto _ : state) benchmark::DoNotOptimize(searchDocs(docs, words, 500, &total));
  std::size_t textBytes = 0;
  for (const SearchDoc& d : docs)
    for (const std::string& f : d.folded) textBytes += f.size();
  state.counters["hits"] = double(total);
  state.counters["text MB"] = double(textBytes) / 1e6;
  state.counters["papers"] = double(docs.size());
}

void BM_SearchTwoHundred_Phrase(benchmark::State& state) { search(state, "Distinguished Encoding"); }
void BM_SearchTwoHundred_Rare(benchmark::State& state) { search(state, "zebracrossing"); }
void BM_SearchTwoHundred_Common(benchmark::State& state) { search(state, "the"); }
BENCHMARK(BM_SearchTwoHundred_Phrase)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchTwoHundred_Rare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchTwoHundred_Common)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
