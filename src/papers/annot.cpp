// Reading a PDF's markup annotations with poppler-glib and turning them
// into child nodes.
//
//   [open]   a PDF from bytes in memory
//   [text]   the characters under a markup's QuadPoints
//   [read]   readPdfNotes, isPdf
//   [nodes]  noteTitle, addNotes
#include "papers/annot.h"

#include <poppler.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>
#include <utility>

namespace velku {

namespace {

// [open] ---------------------------------------------------------------------

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using DocumentPtr = std::unique_ptr<PopplerDocument, Unref>;
using PagePtr = std::unique_ptr<PopplerPage, Unref>;

// Opens the PDF in bytes without copying them; the bytes must outlive the
// document. Sets err to why poppler refused it.
DocumentPtr openPdf(const std::string& name, std::string_view bytes, std::string& err) {
  // The wrapper does not copy the bytes, and dropping our reference to it right after the call
  // leaves the memory the caller's, so the bytes must stay alive for as long as the document is
  // used.
  GBytes* data = g_bytes_new_static(bytes.data(), bytes.size());
  GError* error = nullptr;
  DocumentPtr doc(poppler_document_new_from_bytes(data, nullptr, &error));
  g_bytes_unref(data);
  if (doc) return doc;
  // Without a GError nothing is known of the reason, so the message falls back to a fixed text;
  // only poppler's encrypted code is reported as encrypted, and any other error counts as damage.
  if (error && error->domain == POPPLER_ERROR && error->code == POPPLER_ERROR_ENCRYPTED)
    err = name + " is encrypted";
  else
    err = name + " is damaged (" + std::string(error ? error->message : "poppler cannot read it") + ")";
  if (error) g_error_free(error);
  return nullptr;
}

// Takes ownership of a g_malloc'd string and frees it; a null pointer becomes an empty string.
std::string owned(gchar* text) {
  std::string s = text ? text : "";
  g_free(text);
  return s;
}

// [text] ---------------------------------------------------------------------

// A quadrilateral's bounding box in points from the page's top left (the
// QuadPoints are in PDF space, whose y grows upward).
struct Box {
  double x0, y0, x1, y1;
  // Edges count as inside, so a character centred exactly on a box edge is still taken.
  bool holds(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

std::vector<Box> quadBoxes(PopplerAnnot* annot, double pageHeight) {
  std::vector<Box> boxes;
  GArray* quads = poppler_annot_text_markup_get_quadrilaterals(POPPLER_ANNOT_TEXT_MARKUP(annot));
  if (!quads) return boxes;
  for (guint i = 0; i < quads->len; ++i) {
    const PopplerQuadrilateral& q = g_array_index(quads, PopplerQuadrilateral, i);
    const double xs[] = {q.p1.x, q.p2.x, q.p3.x, q.p4.x}, ys[] = {q.p1.y, q.p2.y, q.p3.y, q.p4.y};
    const auto [xmin, xmax] = std::minmax_element(std::begin(xs), std::end(xs));
    const auto [ymin, ymax] = std::minmax_element(std::begin(ys), std::end(ys));
    // Flips y to run from the page top: on a 792-point page a quad spanning y 700 to 712 becomes a
    // box from 80 to 92.
    boxes.push_back({*xmin, pageHeight - *ymax, *xmax, pageHeight - *ymin});
  }
  // TRUE frees the element storage along with the array.
  g_array_free(quads, TRUE);
  return boxes;
}

// A page's text with one box per character, made once per page.
struct PageText {
  std::vector<std::string> chars;
  std::vector<PopplerRectangle> boxes;

  explicit PageText(PopplerPage* page) {
    const std::string text = owned(poppler_page_get_text(page));
    PopplerRectangle* rects = nullptr;
    guint count = 0;
    // If the layout cannot be had, count is zero and no characters are kept, so under() gives an
    // empty string.
    if (!poppler_page_get_text_layout(page, &rects, &count)) count = 0;
    // Pairs the n-th UTF-8 character of the text with the n-th layout rectangle, stopping at
    // whichever runs out first, so chars and boxes always have the same length.
    for (const char* p = text.c_str(); *p && chars.size() < count; p = g_utf8_next_char(p))
      chars.emplace_back(p, g_utf8_next_char(p) - p);
    boxes.assign(rects, rects + chars.size());
    g_free(rects);
  }

  // The characters whose middle lies in one of the boxes, in the page's
  // reading order; a gap in that order becomes a blank.
  std::string under(const std::vector<Box>& marks) const {
    std::string out;
    std::size_t last = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
      // A character is judged by the midpoint of its rectangle, not by any overlap.
      const double x = (boxes[i].x1 + boxes[i].x2) / 2, y = (boxes[i].y1 + boxes[i].y2) / 2;
      if (!std::any_of(marks.begin(), marks.end(), [&](const Box& b) { return b.holds(x, y); })) continue;
      // A jump in index means unmarked characters lay between: characters 3, 4, 5 and then 9 give
      // "abc d".
      if (!out.empty() && i != last + 1) out += ' ';
      // A marked line break becomes a space so the result stays on one line.
      out += chars[i] == "\n" ? " " : chars[i];
      last = i;
    }
    return out;
  }
};

// [read] ---------------------------------------------------------------------

bool isMarkup(PopplerAnnotType t) {
  return t == POPPLER_ANNOT_HIGHLIGHT || t == POPPLER_ANNOT_UNDERLINE || t == POPPLER_ANNOT_SQUIGGLY ||
         t == POPPLER_ANNOT_STRIKE_OUT;
}

const char* markupName(PopplerAnnotType t) {
  switch (t) {
    case POPPLER_ANNOT_HIGHLIGHT: return "highlight";
    case POPPLER_ANNOT_UNDERLINE: return "underline";
    case POPPLER_ANNOT_SQUIGGLY: return "squiggly underline";
    // Only reached for the four markup kinds, so the remaining one is strikeout.
    default: return "strikeout";
  }
}

std::string pageLabel(int page) { return "p. " + std::to_string(page); }

// The note an annotation makes, or false for kinds that make none (links,
// popups, widgets, ...).
bool noteOf(PopplerAnnot* annot, PopplerPage* page, int number, double height, std::unique_ptr<PageText>& text,
            PdfNote& note) {
  const PopplerAnnotType type = poppler_annot_get_annot_type(annot);
  const bool markup = isMarkup(type);
  // Only markup, Text, FreeText and Ink annotations make notes.
  if (!markup && type != POPPLER_ANNOT_TEXT && type != POPPLER_ANNOT_FREE_TEXT && type != POPPLER_ANNOT_INK)
    return false;
  PopplerRectangle r{};
  poppler_annot_get_rectangle(annot, &r);
  note.page = number;
  // The rectangle is in PDF space, so its top edge is the page height minus the larger y.
  note.top = height - std::max(r.y1, r.y2);
  note.left = std::min(r.x1, r.x2);
  const std::string contents = owned(poppler_annot_get_contents(annot));
  if (markup) {
    // Built at most once per page: readPage passes the same pointer for every annotation on it,
    // and pages with no markup never build it.
    if (!text) text = std::make_unique<PageText>(page);
    note.text = text->under(quadBoxes(annot, height));
    note.comment = contents;
    // Marked text that is empty or only blanks gets a fallback title such as "highlight on p. 3".
    if (noteTitle(note.text).empty()) note.text = std::string(markupName(type)) + " on " + pageLabel(number);
  } else if (type == POPPLER_ANNOT_INK) {
    note.text = "drawing on " + pageLabel(number);
    note.comment = contents;
  } else {
    // Text and FreeText keep their contents as the note's text and have no separate comment.
    note.text = noteTitle(contents).empty() ? "note on " + pageLabel(number) : contents;
  }
  return true;
}

void readPage(PopplerDocument* doc, int index, std::vector<PdfNote>& notes) {
  PagePtr page(poppler_document_get_page(doc, index));
  if (!page) return;
  double width = 0, height = 0;
  poppler_page_get_size(page.get(), &width, &height);
  GList* mapping = poppler_page_get_annot_mapping(page.get());
  std::unique_ptr<PageText> text;
  for (GList* l = mapping; l; l = l->next) {
    PdfNote note;
    auto* m = static_cast<PopplerAnnotMapping*>(l->data);
    // index + 1 makes page numbers start at 1.
    if (m && m->annot && noteOf(m->annot, page.get(), index + 1, height, text, note))
      notes.push_back(std::move(note));
  }
  poppler_page_free_annot_mapping(mapping);
}

}  // namespace

bool isPdf(const Doc& doc) {
  // The last four characters are lowercased, so "A.PDF" counts; names shorter than four characters
  // rely on the header test.
  std::string ext = doc.name.size() >= 4 ? doc.name.substr(doc.name.size() - 4) : "";
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  // The header may appear anywhere in the first 1024 bytes, not only at offset zero.
  return ext == ".pdf" || std::string_view(doc.bytes).substr(0, 1024).find("%PDF-") != std::string_view::npos;
}

bool readPdfNotes(const std::string& name, std::string_view pdf, std::vector<PdfNote>& notes, std::string& err) {
  // notes is emptied even when the document then fails to open.
  notes.clear();
  DocumentPtr doc = openPdf(name, pdf, err);
  if (!doc) return false;
  const int pages = poppler_document_get_n_pages(doc.get());
  for (int i = 0; i < pages; ++i) readPage(doc.get(), i, notes);
  // stable_sort keeps poppler's order for notes at the same page, top and left.
  std::stable_sort(notes.begin(), notes.end(), [](const PdfNote& a, const PdfNote& b) {
    if (a.page != b.page) return a.page < b.page;
    if (a.top != b.top) return a.top < b.top;
    return a.left < b.left;
  });
  return true;
}

// [nodes] --------------------------------------------------------------------

namespace {

// Counted in UTF-8 characters, not bytes.
constexpr std::size_t kTitleChars = 300;

// A body with no line break is its own last line.
std::string lastLine(const std::string& body) {
  const std::size_t cut = body.rfind('\n');
  return cut == std::string::npos ? body : body.substr(cut + 1);
}

// The comment's lines, each trimmed, empty ones dropped.
std::string commentLines(const std::string& comment) {
  std::string out, line;
  auto flush = [&] {
    const std::string t = noteTitle(line);
    // noteTitle trims and collapses each line, so blank lines, and the empty line between the CR
    // and LF of a CRLF, are dropped.
    if (!t.empty()) out += (out.empty() ? "" : "\n") + t;
    line.clear();
  };
  for (char c : comment) {
    if (c == '\n' || c == '\r') flush();
    else line += c;
  }
  flush();
  return out;
}

}  // namespace

std::string noteTitle(std::string_view text) {
  std::string out;
  std::size_t chars = 0;
  bool blank = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (std::isspace(c)) {
      // A blank is remembered only once text has started and is written only before a following
      // character, so leading and trailing blanks vanish and runs of them become one space.
      blank = !out.empty();
      continue;
    }
    // UTF-8 continuation bytes do not count as characters and are never cut from their lead byte.
    const bool starts = (c & 0xC0) != 0x80;  // the first byte of a character
    // The pending space counts as one character: with 299 kept and a space then a letter next, 299
    // + 1 reaches 300 and the title ends with "…".
    if (starts && chars + (blank ? 1 : 0) >= kTitleChars) return out + "…";
    if (blank) out += ' ', ++chars;
    blank = false;
    if (starts) ++chars;
    out += char(c);
  }
  return out;
}

std::size_t addNotes(Map& map, NodeId parent, const std::vector<PdfNote>& notes) {
  const Node* p = map.find(parent);
  if (!p) return 0;
  // New children are placed one tidy gap to the right of the parent, at its y.
  const float x = p->x + p->w + defaults::kTidyGapX, y = p->y;
  std::set<std::pair<std::string, std::string>> known;
  for (NodeId child : map.childrenOf(parent)) {
    const Node* n = map.find(child);
    // A child is identified by its title and its body's last line, which addNotes makes the page
    // label.
    known.insert({n->title, lastLine(n->body)});
  }
  std::size_t added = 0;
  for (const PdfNote& note : notes) {
    const std::string title = noteTitle(note.text), page = pageLabel(note.page);
    if (known.count({title, page})) continue;
    const NodeId id = map.add(x, y, title, defaults::kNodeWidth);
    map.edges.push_back(Edge{parent, id, "", true, false});  // a new node: no link to look for first
    Node& n = *map.find(id);
    const std::string comment = commentLines(note.comment);
    // The page label is always the body's last line, so a later call recognises the note and skips
    // it.
    n.body = comment.empty() ? page : comment + "\n" + page;
    // The height is estimated only after the body is set, since the body adds to it.
    n.h = estimateHeight(n);
    ++added;
  }
  // The map is marked dirty only when at least one node was added.
  if (added) map.dirty = true;
  return added;
}

}  // namespace velku
