// One embedded document made ready for search: its bytes fetched, its text
// taken from the cache or read (in a bounded child for a PDF) and kept,
// then folded. Meant for a worker thread: it touches nothing shared but the
// cache's folder.
#pragma once

#include <atomic>

#include "map/map.h"
#include "papers/text_cache.h"
#include "papers/text_search.h"

namespace velku {

SearchDoc indexDocument(const std::string& name, const SharedBytes& bytes, const TextCache* cache,
                        const ExtractLimits& limits = {});

}  // namespace velku
