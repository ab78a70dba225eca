// What the window keeps while it shows a document in place: the page or
// the lines in view, the texture of the last page rendered, and the worker
// that renders pages (or reads the text) off the main thread.
#pragma once

#include <SDL3/SDL.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "map/map.h"

namespace velku {

// Shared by the window and the preview's worker, under mutex.
struct PreviewJob {
  std::uint64_t generation = 0;
  Doc doc;                       // the bytes the worker reads; never changed
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;             // the preview closed
  int wantPage = -1;             // the page the window wants next, 0-based
  double wantScale = 0;          // at this many pixels per point
};

struct PreviewView {
  bool open = false;
  std::string docName;
  bool pdf = false;              // pages; else lines of text
  bool ready = false;            // the worker has opened the document
  int page = 0, pages = 0;       // the page shown (0-based) and how many there are
  std::vector<std::pair<double, double>> sizes;  // each page's size in points
  float zoom = 1;                // 1: the page fits the canvas
  float offsetY = 0;             // pixels scrolled down a page taller than the canvas
  std::vector<std::string> lines;  // a text document's lines
  std::size_t top = 0;           // its first line shown
  SDL_Texture* texture = nullptr;  // the last page rendered
  int texturePage = -1;          // which page it shows
  double textureScale = 0;       // at what scale
  std::shared_ptr<PreviewJob> job;
  std::thread worker;
  std::uint64_t generation = 0;  // the latest job's; older results are dropped
};

}  // namespace velku
