// The map model: nodes, links and embedded documents held in memory, with
// the edits and queries on them, the text form, the archive and the outline.
//
//   [model]    Accent, Color, Node, Edge, SharedBytes, Doc, Map; ids, add, connect
//   [edits]    erase, raise, lower, reinsert, attach, detach
//   [queries]  hit tests, bounds, roots, children, parents, collapse, subtree
//   [files]    serialize/parse (text form), load/save (archive), outline
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "zip/source.h"

namespace velku {

using NodeId = std::uint32_t;
// The largest id a node can have.
inline constexpr NodeId kLastId = 0xFFFFFFFFu;

// [model] ------------------------------------------------------------------

enum class Accent : std::uint8_t { None = 0, Oxblood, Gold, Ember, Vellum, Dim };

struct Color {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Color&) const = default;
};

// The sizes the settings start from, in world units; work done without the
// settings (an outline import, a batch attachment) uses them as they are.
namespace defaults {
inline constexpr float kTitleSize = 19;
inline constexpr float kBodySize = 13;
inline constexpr float kNodeWidth = 208;
inline constexpr float kNodePad = 11;
inline constexpr float kTidyGapX = 74;
inline constexpr float kTidyGapY = 18;
inline constexpr float kNodeMinHeight = 46;  // a node's height before its text is laid out, and the least
}  // namespace defaults

// Shared by the three ways a node's height is found (estimateHeight without
// a text engine, the canvas layout, the printed card), which stay three
// because each measures with its own faces.
inline constexpr float kTitleBodyGap = 0.45f;  // room between title and body, in body lines
// Room between the trees of a map that has several roots, stacked one below
// the other (an imported outline, a pasted or imported set of branches).
inline constexpr float kRootGap = 48;

struct Node {
  NodeId id = 0;
  float x = 0;                    // left edge, canvas units
  float y = 0;                    // top edge; y grows downward
  float w = defaults::kNodeWidth;      // box width
  float h = defaults::kNodeMinHeight;  // box height
  std::string title;              // UTF-8
  std::string body;               // lines joined by a single line feed
  Accent accent = Accent::None;
  bool collapsed = false;         // descendants hidden
  std::string link;               // web address or file path
  std::vector<std::string> docs;  // names of documents in the map's store
  bool operator==(const Node&) const = default;
};

struct Edge {
  NodeId from = 0;
  NodeId to = 0;
  std::string label;
  bool arrow = true;
  bool dashed = false;
  bool operator==(const Edge&) const = default;
};

// A document's bytes, never changed once made, shared by every copy: the
// map, each undo step that carries the store and a save all hold the same
// buffer, so copying a store costs its names and not its bytes. Bytes
// loaded from a map file may still be in the file: they are read when
// first needed, and that read can fail (the file changed behind the
// program's back). Whoever writes the bytes anywhere calls fetch first.
class SharedBytes {
 public:
  SharedBytes() = default;
  SharedBytes(std::string bytes)  // takes the string over
      : owner_(std::make_shared<const std::string>(std::move(bytes))),
        view_(*static_cast<const std::string*>(owner_.get())) {}
  SharedBytes(const char* bytes) : SharedBytes(std::string(bytes)) {}
  // Bytes that owner keeps alive.
  SharedBytes(std::shared_ptr<const void> owner, std::string_view view)
      : owner_(std::move(owner)), view_(view) {}
  // Bytes still in the map file.
  explicit SharedBytes(std::shared_ptr<const zip::Deferred> later) : later_(std::move(later)) {}

  // Reads bytes that are still in the file; false, with the reason in err,
  // when they cannot be had.
  [[nodiscard]] bool fetch(std::string& err) const;
  // The bytes; empty when fetch fails.
  std::string_view view() const;
  operator std::string_view() const { return view(); }
  // The bytes as the one piece of a file to write (writeFileSafely).
  operator std::span<const std::string_view>() const {
    view_ = view();
    return {&view_, 1};
  }
  const char* data() const { return view().data(); }
  std::size_t size() const;
  bool empty() const { return size() == 0; }
  // Whether the two hold one buffer (not merely equal bytes).
  bool shares(const SharedBytes& other) const {
    return owner_ == other.owner_ && later_ == other.later_ && (later_ || view_ == other.view_);
  }

  friend bool operator==(const SharedBytes& a, const SharedBytes& b) { return a.view() == b.view(); }
  template <class T>
    requires std::is_convertible_v<const T&, std::string_view>
  friend bool operator==(const SharedBytes& a, const T& b) {
    return a.view() == std::string_view(b);
  }

 private:
  std::shared_ptr<const void> owner_;
  mutable std::string_view view_;
  std::shared_ptr<const zip::Deferred> later_;
};

struct Doc {
  std::string name;   // safe name, unique in the store
  SharedBytes bytes;  // raw content
  // Set for a document loaded with bytes that do not match the CRC its
  // archive records: that CRC, which a save records again, so the damage
  // stays visible to every tool instead of being sealed under a fresh CRC.
  std::optional<std::uint32_t> damagedCrc = std::nullopt;
  bool operator==(const Doc&) const = default;
};

const char* accentName(Accent a);
Color accentColor(Accent a);
// A box height from byte counts alone, for callers without fonts.
float estimateHeight(const Node& n, float pad, float titleSize, float bodySize);


// estimateHeight with the default sizes.
inline float estimateHeight(const Node& n) {
  return estimateHeight(n, defaults::kNodePad, defaults::kTitleSize, defaults::kBodySize);
}

// The position `indexOf` gives for an id that no node has.
inline constexpr std::size_t noPosition = static_cast<std::size_t>(-1);

// What a load saw that the loaded map no longer shows.
struct LoadReport {
  std::size_t namedDocs = 0;        // document names listed by nodes, before missing ones were dropped
  std::vector<std::string> badCrc;  // members whose data does not match the CRC the archive records
};

// How much of the documents a load reads.
struct LoadOptions {
  // Every document's CRC is checked (one that stays in the file is read
  // once, in pieces, for it); the damaged ones get their damagedCrc. Off,
  // the load reads no document at all and knows nothing of their damage.
  bool checkDocs = true;
  // Every stored document stays in the file until it is needed, however
  // small: memory then holds the map's text and not its documents.
  bool keepDocsInFile = false;
};

struct Map {
  float viewX = 0, viewY = 0;  // view stored with the map; the model only keeps it
  float zoom = 1;
  bool dirty = false;          // changed since loaded, parsed or saved
  NodeId next = 1;             // the id the next `add` hands out (see nextId)
  std::vector<Node> nodes;     // drawing order: last is on top
  std::vector<Edge> edges;     // in the order made or read
  std::vector<Doc> docs;       // the document store
  std::unordered_map<NodeId, std::size_t> index;  // id -> position in nodes
  std::string title;

  bool operator==(const Map&) const = default;

  // [model]
  std::size_t indexOf(NodeId id) const;
  const Node* find(NodeId id) const;
  Node* find(NodeId id);
  void reindex();
  void clear();
  // The id `next` holds by the one rule for it (model.cpp); settleNext sets
  // it so after a change that may have moved it.
  NodeId nextId() const;
  void settleNext();
  NodeId add(float x, float y, std::string nodeTitle, float width);
  bool connect(NodeId from, NodeId to, std::string label);
  bool disconnect(NodeId from, NodeId to);
  bool connected(NodeId from, NodeId to) const;
  Edge* findEdge(NodeId from, NodeId to);

  // [edits]
  void erase(NodeId id);
  // erase of every id in order, in one pass over the nodes, links and
  // documents instead of one pass (and one reindex) per id.
  void eraseAll(const std::vector<NodeId>& ids);
  void raise(NodeId id);
  void lower(NodeId id);
  void reinsert(const Node& node, std::uint64_t position);
  std::string attach(NodeId id, const std::string& fileName, std::string bytes);
  bool detach(NodeId id, const std::string& name);
  const Doc* doc(const std::string& name) const;
  std::uint64_t docBytes() const;

  // [queries]
  NodeId hit(float x, float y) const;
  NodeId hitVisible(float x, float y) const;
  std::vector<NodeId> within(float x0, float y0, float x1, float y1) const;
  void bounds(float& left, float& top, float& right, float& bottom) const;
  // The same box in double precision: x + w of a node far out may pass the
  // largest float, and a box spanning such nodes stays finite here.
  void bounds(double& left, double& top, double& right, double& bottom) const;
  std::vector<NodeId> roots() const;
  std::vector<NodeId> childrenOf(NodeId id) const;
  std::vector<NodeId> parentsOf(NodeId id) const;
  bool hiddenByCollapse(NodeId id) const;
  // hiddenByCollapse for every node at once, in node order (one pass over
  // the links instead of one per node and step).
  std::vector<bool> hiddenMask() const;
  std::vector<NodeId> subtree(NodeId id) const;

  // [files]
  std::string serialize() const;
  // docNames, when given, maps a document name as nodes list it to the
  // store's name for it; names it does not hold go through safeName.
  [[nodiscard]] bool parse(std::string_view text, std::string& err,
                           const std::unordered_map<std::string, std::string>* docNames = nullptr);
  [[nodiscard]] bool load(const std::string& path, std::string& err, LoadReport* report = nullptr,
                          const LoadOptions& options = LoadOptions{});
  [[nodiscard]] bool save(const std::string& path, std::string& err);
  std::string exportOutline() const;
  [[nodiscard]] bool importOutline(const std::string& text, std::string& err);

  // Stacks the trees of all roots one below the other, gap apart.
  void spreadRoots(float gap);
};

// The whole file as bytes; ok tells whether it could be read. A thin name
// over readWholeFile (files/file.h), the one whole-file reader, as slurpFile is.
std::string readTextFile(const std::string& path, bool& ok);

// Turns a file name into a document name: no control or reserved
// characters, no leading full stops, at most 120 bytes, cut so that the
// extension stays and no UTF-8 character is split.
std::string safeName(const std::string& name);

// The longest prefix of s of at most max bytes that does not end inside a
// UTF-8 character.
std::string utf8Prefix(const std::string& s, std::size_t max);

// A safe name that taken does not hold: the name itself, or "stem (n).ext"
// with the lowest n from 2 on that is free.
std::string uniqueDocName(const std::string& safe, const std::function<bool(const std::string&)>& taken);

std::ostream& operator<<(std::ostream& os, const Node& n);
std::ostream& operator<<(std::ostream& os, const Edge& e);
std::ostream& operator<<(std::ostream& os, const Doc& d);
std::ostream& operator<<(std::ostream& os, const SharedBytes& b);

}  // namespace velku
