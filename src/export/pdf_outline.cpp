// The outline pages (every node reachable from a root, indented by depth)
// and the list of embedded documents.
//   [items]   Item, collectItems
//   [pages]   OutlinePages: startPage, roomFor, entry, docList
#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <unordered_set>

#include "export/pdf_print.h"

namespace velku {
namespace {

// [items] ------------------------------------------------------------------

struct Item {
  NodeId id = 0;
  int depth = 0;
};

// Depth first from every root; a node reached along several paths is listed
// once, at its first visit, so cycles end.
std::vector<Item> collectItems(const Map& map) {
  // Every node's children (Map::childrenOf) from one pass over the links.
  std::unordered_map<NodeId, std::vector<NodeId>> childrenOf;
  for (const Edge& e : map.edges) childrenOf[e.from].push_back(e.to);
  const std::vector<NodeId> none;
  std::vector<Item> items;
  std::unordered_set<NodeId> visited;
  for (NodeId root : map.roots()) {
    std::vector<Item> stack{{root, 0}};
    while (!stack.empty()) {
      const Item item = stack.back();
      stack.pop_back();
      if (!visited.insert(item.id).second) continue;
      items.push_back(item);
      const auto found = childrenOf.find(item.id);
      const std::vector<NodeId>& children = found == childrenOf.end() ? none : found->second;
      for (auto it = children.rbegin(); it != children.rend(); ++it)
        stack.push_back({*it, item.depth + 1});
    }
  }
  return items;
}

std::string sizeText(std::size_t bytes) {
  double k = bytes / 1024.0;
  const bool mega = k >= 1024;
  if (mega) k /= 1024;
  char buf[48];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, k, std::chars_format::fixed, mega ? 1 : 0);
  return std::string(buf, ec == std::errc{} ? end : buf) + (mega ? " MB" : " KB");
}

// [pages] ------------------------------------------------------------------

class OutlinePages {
 public:
  explicit OutlinePages(PrintJob& job)
      : job_(job), o_(job.opt), ts_(o_.smallSize), bs_(o_.smallSize - 1), c_(std::min(460.0f, job.uw)) {}

  void entries(const std::vector<Item>& items) {
    startPage();
    for (const Item& item : items)
      if (const Node* n = job_.map.find(item.id)) entry(*n, item.depth);
  }
  void docList();
  void finish() {
    if (started_) job_.pages.push_back(std::move(pen_.out));
  }

 private:
  void startPage() {
    if (started_) job_.pages.push_back(std::move(pen_.out));
    pen_.out.clear();
    drawBackground(pen_, job_);
    drawHeader(pen_, job_, count_ == 0 ? job_.title : job_.title + " (continued)");
    y_ = job_.top - ts_;
    started_ = true;
    ++count_;
  }
  // A line whose baseline would fall into the bottom room goes to the next
  // page, so a long entry continues there instead of running off the paper.
  void roomFor() {
    if (y_ < job_.m + job_.f && y_ < job_.top - ts_) startPage();
  }
  // Starts a new page when a block of lines, step apart, would run into the
  // bottom room here but fits whole on a fresh page.
  void keepTogether(std::size_t lines, float step) {
    const float span = (lines - 1) * step, fresh = job_.top - ts_, floor = job_.m + job_.f;
    if (lines > 0 && y_ - span < floor && y_ < fresh && fresh - span >= floor) startPage();
  }
  void line(Face& face, float size, float x, std::string_view text, Color c, float step) {
    roomFor();
    pen_.text(face, size, x, y_, text, c);
    y_ -= step;
  }
  // A line of a node's title or body, in the column room wide from x on.
  void line(Face& face, float size, float x, float room, const ParagraphLine& l, Color c, float step) {
    roomFor();
    pen_.line(face, size, x, room, y_, l, c);
    y_ -= step;
  }
  void entry(const Node& n, int depth);

  PrintJob& job_;
  const PdfOptions& o_;
  const float ts_, bs_, c_;
  Pen pen_;
  bool started_ = false;
  int count_ = 0;
  float y_ = 0;
};

void OutlinePages::entry(const Node& n, int depth) {
  const float m = job_.m;
  float i = 14.0f * depth;
  float a = c_ - i - 10;
  if (a < 60) {  // deep entries stop moving right and keep 60 points
    i = c_ - 70;
    a = 60;
  }
  const auto title = wrapParagraphs(job_.f1, ts_, n.title.empty() ? "(untitled)" : n.title, a);
  const auto body = wrapParagraphs(job_.f2, bs_, n.body, a - 6);
  const float need = title.size() * 1.3f * ts_ + body.size() * 1.28f * bs_ + 0.5f * ts_;
  if (m + job_.f > y_ - need && y_ < job_.top - 2 * ts_) startPage();
  roomFor();
  pen_.rect(m + i - 8, y_ + 0.28f * ts_, 4, 0.9f);
  pen_.fill(depth == 0 ? o_.oxblood : o_.line);
  for (const ParagraphLine& t : title) line(job_.f1, ts_, m + i, a, t, o_.ink, 1.3f * ts_);
  for (const ParagraphLine& b : body) line(job_.f2, bs_, m + i + 6, a - 6, b, o_.muted, 1.28f * bs_);
  // Links and file names are long words: they are cut to the column.
  for (const std::string& l : wrap(job_.f2, bs_, n.link, a - 6, true))
    line(job_.f2, bs_, m + i + 6, l, o_.oxblood, 1.28f * bs_);
  for (const std::string& d : n.docs)
    for (const std::string& l : wrap(job_.f2, bs_, "-- " + d, a - 6, true))
      line(job_.f2, bs_, m + i + 6, l, o_.oxblood, 1.28f * bs_);
  // A full page is left as it is: the next line starts a new one, so the
  // last entry never leaves an empty page behind.
  y_ -= 0.5f * ts_;
}

void OutlinePages::docList() {
  const Map& map = job_.map;
  if (!o_.docList || map.docs.empty()) return;
  const float m = job_.m;
  startPage();
  pen_.text(job_.f1, 1.3f * ts_, m, y_, "Documents in this map", o_.ink);
  y_ -= 2.2f * ts_;
  for (const Doc& d : map.docs) {
    std::string owner;
    for (const Node& n : map.nodes)
      if (std::find(n.docs.begin(), n.docs.end(), d.name) != n.docs.end()) owner = n.title;
    const std::string size = sizeText(d.bytes.size());
    const float sizeW = textWidth(job_.f2, bs_, size);
    // The name keeps clear of its size; one row's lines stay on one page.
    std::vector<std::string> names = wrap(job_.f2, bs_, d.name, c_ - sizeW - bs_, true);
    if (names.empty()) names.emplace_back();
    const std::vector<std::string> owners =
        owner.empty() ? std::vector<std::string>{} : wrap(job_.f2, bs_, "on " + owner, c_ - 10, true);
    keepTogether(names.size() + owners.size(), 1.25f * bs_);
    roomFor();
    pen_.text(job_.f2, bs_, m + c_ - sizeW, y_, size, o_.muted);
    for (const std::string& l : names) line(job_.f2, bs_, m, l, o_.ink, 1.25f * bs_);
    for (const std::string& l : owners) line(job_.f2, bs_, m + 10, l, o_.muted, 1.25f * bs_);
    y_ -= 0.4f * bs_;
  }
}

}  // namespace

void drawOutlinePages(PrintJob& job) {
  OutlinePages pages(job);
  pages.entries(collectItems(job.map));
  pages.docList();
  pages.finish();
}

}  // namespace velku
