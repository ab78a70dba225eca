// What the window keeps of the documents' text: the search index the
// worker fills, its progress, and the ":grep" results panel.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "map/map.h"
#include "papers/text_search.h"

namespace velku {

// The worker's own inputs: the documents to read (their bytes shared,
// never changed) and the flag that tells it to give up.
struct PaperJob {
  std::uint64_t generation = 0;
  std::vector<Doc> docs;
  std::string cacheFolder;  // with a separator; empty for no cache
  std::atomic<bool> stop{false};
};

// One row of the results panel: a hit, or the note of a document whose
// text could not be read.
struct GrepRow {
  NodeId node = 0;       // the first node that holds the document; 0 for none
  std::string title;     // that node's title
  std::string docName;
  std::uint32_t page = 0;  // 1-based PDF page; 0 for a document without pages
  std::string before, match, after;  // the hit in its words; match empty for a note
  std::string note;      // textNote, for a note row
};

struct PapersView {
  // ---- the index ----
  std::vector<Doc> seen;             // the store as syncPapers last saw it
  std::vector<SearchDoc> docs;       // documents read so far, in the order they were read
  std::vector<Doc> sources;          // the bytes each of docs was read from (same order)
  std::shared_ptr<PaperJob> job;     // the reading under way, if any
  std::thread worker;                // its thread; joined before another starts
  std::uint64_t generation = 0;      // the latest job's; older results are dropped
  std::size_t done = 0, total = 0;   // progress of the latest job
  // ---- the results panel ----
  bool open = false;                 // shown over the canvas
  std::string heading;               // its first line
  std::string words;                 // what was searched for
  std::vector<GrepRow> rows;         // hits first, then notes
  std::size_t hits = 0;              // rows that are hits; total may pass it
  std::size_t totalHits = 0;         // every hit, shown or not
  std::size_t current = 0;           // the row the keys act on
  std::size_t top = 0;               // first row shown
};

}  // namespace velku
