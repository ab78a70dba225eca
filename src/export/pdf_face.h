// A font file loaded for PDF output: shaped with HarfBuzz at 1000 units per
// em, and embedded as a subset (its glyphs numbered anew, the font program
// compressed) in a Type0 font over a CID font whose CIDs are the subset's
// glyph numbers, with the widths and the ToUnicode map of the glyphs used. Characters the file lacks are shaped in
// fallback faces that have them, each one more font of the document.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "export/pdf_writer.h"
#include "text/direction.h"
#include "text/fallback.h"
#include "text/font_file.h"
#include "text/text_engine.h"

namespace velku {

class Face;

// One stretch of a shaped text drawn in one face: the operand of a TJ array
// without its brackets; when the glyphs do not stand one by one for the
// characters, the characters they stand for (as UTF-16 hex digits) for a
// marked-content span with /ActualText; and a rise (thousandths of an em)
// for glyphs set above or below the baseline.
struct PdfPiece {
  const Face* face = nullptr;
  std::string tj;
  std::string actualText;
  float rise = 0;
  bool continuesSpan = false;  // inside the span the piece before opened
  // A face of colour pictures only (emoji) is not embedded as a font: its
  // glyphs are drawn as images, at these pen positions from the run's start
  // (thousandths of an em), and tj is empty.
  std::vector<std::pair<std::uint32_t, float>> pictures;
  float advance = 0;  // the pictures' advance together, thousandths of an em
};

// One colour glyph as an image: its box in thousandths of an em from the
// pen on the baseline (y up), and its pixels.
struct PdfPicture {
  std::string name;  // the XObject's resource name
  float left = 0, bottom = 0, width = 0, height = 0;
  int columns = 0, rows = 0;
  std::string rgb, alpha;  // 8 bits a sample, rows from the top
  int imageObj = 0, maskObj = 0;
};

// One shaped text: its pieces in drawing order, and the advance in
// thousandths of an em (points = width * size / 1000). tj repeats the TJ
// operand when the text is one plain piece in the face that shaped it, as
// any text that face has throughout and writes left to right is.
struct PdfRun {
  std::string tj;
  float width = 0;
  std::vector<PdfPiece> pieces;
};

// The fallback faces of one print, shared by its faces, named F3, F4 ... in
// the order they are first needed.
class PdfFallbacks {
 public:
  explicit PdfFallbacks(FT_Library library) : library_(library) {}
  // The face of fallback font number id; null when it does not load.
  Face* face(int id);
  const std::vector<Face*>& used() const { return order_; }
  // The faces whose glyphs are printed as fonts (not as pictures).
  std::vector<Face*> fonts() const;

 private:
  FT_Library library_;
  std::map<int, std::unique_ptr<Face>> faces_;
  std::vector<Face*> order_;
};

class Face {
 public:
  Face() = default;
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  ~Face() { close(); }

  [[nodiscard]] bool open(FT_Library library, const std::string& path, const char* resName,
                          std::string psName, std::string& err, unsigned index = 0);
  // Shapes UTF-8 text; records every glyph met for the width array and the
  // ToUnicode map, also when the caller only measures.
  // Lines wrapped from a paragraph are ordered by its direction (base) and
  // levels (ParagraphLine::levels).
  // glyphs, when given, receives the glyphs as the canvas engine gives
  // them (cluster, safe to cut, first of a run) with their pens, in
  // thousandths of an em.
  PdfRun shape(std::string_view text, BaseDirection base = BaseDirection::Auto,
               std::string_view levels = {}, ShapedLine* glyphs = nullptr);
  // The width of shape(text), in thousandths of an em. The plate and the
  // outline pages wrap the same paragraphs, so the stretches one measures
  // the other measures again: each text is shaped once (shaping it again
  // would only record the same glyphs again).
  float advance(std::string_view text);
  // The glyphs shape(text) hands over, kept in the same way; valid until
  // the next call.
  const ShapedLine& glyphs(std::string_view text);
  // shape(text, base, levels), kept with the glyphs above: a paragraph
  // measured whole and then printed as one line (most titles) is shaped
  // once. Valid until the next call.
  const PdfRun& run(std::string_view text, BaseDirection base, std::string_view levels);
  // Frees the FreeType and HarfBuzz objects; must run before the library
  // handle given to open is done. Safe to call twice.
  void close();

  // The five font objects, numbered by the fields below. The font file is
  // the subset of the glyphs used (this face's and those of any face that
  // shares its file).
  void write(Writer& writer) const;
  std::string widthArray() const;
  std::string toUnicode() const;
  bool isCff() const;
  // A face of colour bitmaps without outlines: printed as pictures.
  bool picturesOnly() const { return pictureFace_; }
  // The picture of a glyph of such a face, made on first use.
  const PdfPicture& picture(std::uint32_t glyph) const;
  const std::map<std::uint32_t, PdfPicture>& pictures() const { return pictures_; }
  // Gives each picture made its two object numbers; returns the entries of
  // an /XObject dictionary that names them.
  std::string reservePictures(Writer& writer);
  // Writes the pictures made, each an image with a soft mask.
  void writePictures(Writer& writer) const;
  // A TJ operand of this face's space glyph, and the horizontal scale (Tz,
  // percent) that makes it advance thousandths of an em wide: drawn under a
  // picture, it carries the picture's characters for copying, in a box as
  // wide as the picture's advance.
  std::string spaceTj(float advance, float& scale);
  // Makes bytes the font program to embed: the subset of the glyphs used,
  // numbered anew from 0 in the order of their old numbers, with the glyphs
  // they are built from (or the whole face, numbers kept, when the
  // subsetter fails). Nothing for a face whose file another face embeds.
  void subset();
  // A glyph's number in the embedded font program.
  std::uint32_t embeddedNumber(std::uint32_t glyph) const;
  // "ABCDEF+" followed by psName: a subset's name carries a tag of six
  // capitals that changes with its glyphs.
  std::string baseName() const;

  FontFile file;
  std::string bytes;  // the font program written by write, made by subset
  std::vector<hb_feature_t> features;
  std::map<std::uint32_t, int> widths;  // glyph -> nominal advance, 1/1000 em
  // glyph -> the characters it stands for (a ligature stands for several)
  std::map<std::uint32_t, std::u32string> unicode;
  int type0Obj = 0, cidObj = 0, descObj = 0, fileObj = 0, cmapObj = 0;
  // old glyph number -> its number in the subset, made by subset; empty
  // while the numbers are kept
  std::map<std::uint32_t, std::uint32_t> renumbered;
  std::string resName;
  std::string psName;
  PdfFallbacks* fallbacks = nullptr;  // where characters this file lacks are found; may be null
  // Another face loaded from the same file: it embeds the file once, with
  // the glyphs of both, and this face's font descriptor points at it.
  const Face* sharesFileOf = nullptr;
  const Face* sharedBy = nullptr;

 private:
  void shapeRun(std::string_view text, std::uint32_t start, std::uint32_t end, bool rtl,
                PdfRun& run, ShapedLine* glyphs);
  void note(std::uint32_t glyph, std::u32string chars, bool sure);
  std::string descriptor() const;
  std::set<std::uint32_t> guessed_;  // unicode entries a one-to-one use may correct
  bool pictureFace_ = false;
  std::map<std::u32string, bool> placed_;  // clusters with marks: see placesMarks
  ClusterFaces clusterFaces_;               // the face of each cluster met, while fallbacks stays
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, float, TextHash, std::equal_to<>> advances_;  // see advance
  // A text shaped in a direction with levels, and its glyphs once asked for.
  struct Shaped {
    PdfRun run;
    ShapedLine glyphs;
    bool hasRun = false, hasGlyphs = false;
  };
  Shaped& shaped(std::string_view text, BaseDirection base, std::string_view levels, bool withGlyphs);
  std::unordered_map<std::string, Shaped, TextHash, std::equal_to<>> shaped_, older_;  // see shaped
  Shaped long_;  // the last text too long to keep
  mutable std::map<std::uint32_t, PdfPicture> pictures_;
};

// Rewrites in place the glyph numbers of a content stream's text to their
// numbers in the embedded subsets: every "[...] TJ" line's glyphs belong to
// the face the "/Name size Tf" line before it chose.
void renumberGlyphs(std::string& content, const std::vector<Face*>& faces);

// Code points of UTF-8 bytes, read leniently: the lead byte gives the length
// and the following bytes are taken as they are (a cut sequence uses what
// is there).
std::u32string decodeUtf8(std::string_view text);

// A font collection ("ttcf") cannot be embedded as it is; this writes its
// first face as a standalone font that keeps every glyph and glyph number.
[[nodiscard]] bool extractFirstFace(std::string_view collection, std::string& font,
                                    const std::string& path, std::string& err);

}  // namespace velku
