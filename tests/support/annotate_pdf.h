// PDFs with a reader's notes in them, made by real tools for the tests:
// enscript and ps2pdf set the text, poppler-glib adds the annotations and
// saves, the way a PDF viewer built on poppler does. Header only, for test
// programs that link poppler-glib (through the papers library).
#pragma once

#include <poppler.h>

#include <cstring>
#include <string>
#include <vector>

#include "papers/child.h"
#include "support.h"

namespace velku::test {

// A PDF of plain text through enscript and ps2pdf; a form feed ("\f")
// starts a new page. Empty on failure.
inline std::string makeTextPdf(const TempDir& dir, const std::string& name, const std::string& text) {
  const std::string txt = dir.file(name + ".txt"), ps = dir.file(name + ".ps"), pdf = dir.file(name);
  writeFile(txt, text);
  if (run("enscript -q -B -p " + quote(ps) + " " + quote(txt) + " && ps2pdf " + quote(ps) + " " + quote(pdf)) != 0)
    return {};
  return pdf;
}

struct Mark {
  int page = 1;          // from 1
  std::string kind;      // highlight, underline, squiggly, strikeout, or note
  std::string words;     // a markup covers the first place these stand on the page
  std::string contents;  // the comment, or the note's text
  double left = 0, top = 0;  // a note's corner, points from the page's top left
};

namespace annotate_detail {

inline PopplerAnnot* markup(PopplerDocument* doc, PopplerPage* page, double height, const Mark& m,
                            std::string& err) {
  gchar* text = poppler_page_get_text(page);
  const char* at = std::strstr(text, m.words.c_str());
  PopplerRectangle* rects = nullptr;
  guint count = 0;
  poppler_page_get_text_layout(page, &rects, &count);
  if (!at || g_utf8_pointer_to_offset(text, at) + glong(g_utf8_strlen(m.words.c_str(), -1)) > glong(count)) {
    err = "no \"" + m.words + "\" on page " + std::to_string(m.page);
    g_free(text), g_free(rects);
    return nullptr;
  }
  // One quadrilateral per line the words run over, in PDF space (y up).
  GArray* quads = g_array_new(FALSE, FALSE, sizeof(PopplerQuadrilateral));
  PopplerRectangle all{1e9, 1e9, -1e9, -1e9};
  const glong first = g_utf8_pointer_to_offset(text, at), end = first + g_utf8_strlen(m.words.c_str(), -1);
  for (glong i = first; i < end;) {
    PopplerRectangle line = rects[i];
    for (++i; i < end && rects[i].y1 == line.y1; ++i) line.x2 = rects[i].x2, line.y2 = std::max(line.y2, rects[i].y2);
    while (i < end && text[g_utf8_offset_to_pointer(text, i) - text] == '\n') ++i;
    PopplerQuadrilateral q{};
    q.p1 = {line.x1, height - line.y1}, q.p2 = {line.x2, height - line.y1};
    q.p3 = {line.x1, height - line.y2}, q.p4 = {line.x2, height - line.y2};
    g_array_append_val(quads, q);
    all = {std::min(all.x1, line.x1), std::min(all.y1, height - line.y2), std::max(all.x2, line.x2),
           std::max(all.y2, height - line.y1)};
  }
  g_free(text), g_free(rects);
  PopplerAnnot* a = m.kind == "underline"  ? poppler_annot_text_markup_new_underline(doc, &all, quads)
                    : m.kind == "squiggly" ? poppler_annot_text_markup_new_squiggly(doc, &all, quads)
                    : m.kind == "strikeout" ? poppler_annot_text_markup_new_strikeout(doc, &all, quads)
                                            : poppler_annot_text_markup_new_highlight(doc, &all, quads);
  g_array_free(quads, TRUE);
  return a;
}

inline bool annotateHere(const std::string& in, const std::string& out, const std::vector<Mark>& marks,
                         std::string& err) {
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(in.c_str(), nullptr, nullptr);
  PopplerDocument* doc = poppler_document_new_from_file(uri, nullptr, &error);
  g_free(uri);
  if (!doc) {
    err = error ? error->message : "cannot open " + in;
    if (error) g_error_free(error);
    return false;
  }
  bool ok = true;
  for (const Mark& m : marks) {
    PopplerPage* page = poppler_document_get_page(doc, m.page - 1);
    if (!page) {
      err = "no page " + std::to_string(m.page), ok = false;
      break;
    }
    double width = 0, height = 0;
    poppler_page_get_size(page, &width, &height);
    PopplerAnnot* a = nullptr;
    if (m.kind == "note") {
      PopplerRectangle r{m.left, height - m.top - 20, m.left + 20, height - m.top};
      a = poppler_annot_text_new(doc, &r);
    } else {
      a = annotate_detail::markup(doc, page, height, m, err);
    }
    if (a) {
      if (!m.contents.empty()) poppler_annot_set_contents(a, m.contents.c_str());
      poppler_page_add_annot(page, a);
      g_object_unref(a);
    }
    g_object_unref(page);
    if (!a) {
      ok = false;
      break;
    }
  }
  gchar* target = g_filename_to_uri(out.c_str(), nullptr, nullptr);
  if (ok && !poppler_document_save(doc, target, &error)) {
    err = error ? error->message : "cannot save " + out, ok = false;
    if (error) g_error_free(error);
  }
  g_free(target);
  g_object_unref(doc);
  return ok;
}

}  // namespace annotate_detail

// Copies the PDF at in to out with the marks added. In a child process:
// poppler never frees an annotation added to a page, and a test's leak
// checker would lay that at the test's feet.
inline bool annotatePdf(const std::string& in, const std::string& out, const std::vector<Mark>& marks,
                        std::string& err) {
  std::string answer;
  const auto work = [&] {
    std::string why;
    return annotate_detail::annotateHere(in, out, marks, why) ? std::string("ok") : "E" + why;
  };
  if (runInChild(work, {}, nullptr, answer) != ChildEnd::Answered) {
    err = "the annotating process failed";
    return false;
  }
  if (answer == "ok") return true;
  err = answer.empty() ? "no answer" : answer.substr(1);
  return false;
}

}  // namespace velku::test
