// What the frame shows beside the map: the status line, the in-place editor
// box, the help screen and the startup mark with its drifting runes.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/app.h"
#include "app/commands.h"
#include "app/files.h"
#include "app/keys.h"
#include "app/line_edit.h"
#include "app/palette.h"
#include "text/caret_geometry.h"
#include "version.h"

namespace velku {

namespace {

using namespace palette;

constexpr Color kSelection = withAlpha(kOxblood, 110);  // behind selected text

std::string plural(size_t n, const char* one, const char* many) {
  return std::to_string(n) + (n == 1 ? one : many);
}

std::string sizeText(std::uint64_t bytes) {
  char buf[48];
  double kib = static_cast<double>(bytes) / 1024.0;
  if (kib < 1024)
    std::snprintf(buf, sizeof buf, "%.0f KB", kib);
  else
    std::snprintf(buf, sizeof buf, "%.1f MB", kib / 1024.0);
  return buf;
}

}  // namespace

// ---- status line ---------------------------------------------------------

namespace {

std::string countsText(const App& app) {
  std::string s = plural(app.map.nodes.size(), " node", " nodes");
  if (!app.map.edges.empty()) s += "  " + std::to_string(app.map.edges.size()) + " links";
  if (!app.map.docs.empty())
    s += "  " + std::to_string(app.map.docs.size()) + " docs, " + sizeText(app.map.docBytes());
  if (!app.selection.empty()) s += "  " + std::to_string(app.selection.size()) + " selected";
  return s;
}

// The hint at the right when no message is fresh.
const char* hintText(const App& app) {
  if (app.cfg.zen) return "zen -- F11 to leave";
  // In a body Return breaks the line and Shift+Return keeps the text.
  if (app.editing && app.editBody) return "shift enter to keep, esc to drop, enter for a new line";
  if (app.editing) return "enter to keep, esc to drop, shift enter for a new line";
  if (app.map.nodes.empty()) return "double-click the canvas to begin, F1 for help";
  return "F1 help   /  find   :  commands";
}

// The mark a line feed shows as on the one-line command line: the return
// symbol when the face has it, else the arrow most faces carry.
const char* lineFeedMark(const App& app) {
  if (app.text.glyphIndex(FaceSlot::Ui, 0x23CE)) return "\xE2\x8F\x8E";
  if (app.text.glyphIndex(FaceSlot::Ui, 0x21B5)) return "\xE2\x86\xB5";
  return "\\n";
}

// The longest start of s, cut at a character, that fits maxW with "..."
// after it; s itself when it fits, and nothing when not even "..." does.
std::string shortened(App& app, const std::string& s, float maxW) {
  FaceSlot slot = FaceSlot::Ui;
  if (app.textWidth(slot, s) <= maxW) return s;
  if (app.textWidth(slot, "...") > maxW) return std::string();
  std::vector<size_t> cuts;  // where each character begins
  for (size_t i = 0; i < s.size(); i = nextChar(s, i)) cuts.push_back(i);
  size_t lo = 0, hi = cuts.size() - 1;  // characters kept: lo fits, hi + 1 does not
  while (lo < hi) {
    size_t mid = (lo + hi + 1) / 2;
    if (app.textWidth(slot, s.substr(0, cuts[mid]) + "...") <= maxW)
      lo = mid;
    else
      hi = mid - 1;
  }
  return s.substr(0, cuts[lo]) + "...";
}

// The command line's text from x on baseline y, with each line feed (a
// pasted one, or one inside a link or label) drawn as a dim mark so the
// line never breaks; returns where the text ends and sets caretX to where
// byte cursor of s stands. Bytes [selFrom, selTo) of s have the selection's
// band behind them, a line feed's mark included.
float drawCommandText(App& app, std::string_view s, size_t cursor, size_t selFrom, size_t selTo, float x,
                      float y, float& caretX) {
  const char* mark = lineFeedMark(app);
  const FaceMetrics& ui = app.text.metrics[static_cast<int>(FaceSlot::Ui)];
  caretX = x;
  size_t start = 0;
  while (true) {
    size_t brk = s.find_first_of("\r\n", start);
    std::string_view piece = s.substr(start, brk == std::string_view::npos ? s.npos : brk - start);
    if (cursor >= start && cursor <= start + piece.size())
      caretX = x + app.textWidth(FaceSlot::Ui, piece.substr(0, cursor - start));
    const float width = app.textWidth(FaceSlot::Ui, piece);
    const float markW = brk == std::string_view::npos ? 0 : app.textWidth(FaceSlot::Ui, mark);
    const size_t a = std::clamp(selFrom, start, start + piece.size()) - start;
    const size_t b = std::clamp(selTo, start, start + piece.size()) - start;
    const float xa = app.textWidth(FaceSlot::Ui, piece.substr(0, a));
    const bool markSelected = brk != std::string_view::npos && selFrom <= brk && brk < selTo;
    const float xb = markSelected ? width + markW : app.textWidth(FaceSlot::Ui, piece.substr(0, b));
    if (selFrom < selTo && xa < xb) app.fillRect(x + xa, y - ui.ascent, xb - xa, ui.ascent + ui.descent, kSelection);
    app.drawText(FaceSlot::Ui, piece, x, y, kVellum);
    x += width;
    if (brk == std::string_view::npos) return x;
    app.drawText(FaceSlot::Ui, mark, x, y, kDim);
    x += markW;
    start = brk + 1;
  }
}

}  // namespace

void App::drawStatus() {
  // What this frame knows of the message, so the loop can tell when it runs out.
  bool fresh = flashFresh();
  flashShown = fresh;
  flashShownAt = flashAt;
  const FaceMetrics& ui = text.metrics[static_cast<int>(FaceSlot::Ui)];
  float ds = displayScale, W = static_cast<float>(viewW), H = static_cast<float>(viewH);
  fillRect(0, H - statusBarH, W, statusBarH, kPanel);
  fillRect(0, H - statusBarH, W, ds, kPanelLine);
  float y = H - statusBarH + std::round((statusBarH + ui.ascent - ui.descent) / 2);
  float x0 = std::round(10 * ds);
  if (cmdOpen) {
    std::string line = std::string(1, cmdPrefix) + cmdText;
    float cx = x0;
    const float end = drawCommandText(*this, line, 1 + cmdCursor, 1 + cmd.selStart(), 1 + cmd.selEnd(), x0, y, cx);
    flushGlyphs();
    fillRect(cx, y - ui.ascent, std::max(1.f, 1.5f * ds), ui.ascent + ui.descent, kCaret);
    if (!cmdHint.empty()) drawText(FaceSlot::Ui, "  (" + cmdHint + ")", end, y, kDim);
    flushGlyphs();
    return;
  }
  // The message at the right comes first; in a narrow window the counts
  // give way to it, then the name is shortened.
  const std::string reading = paperProgress();
  std::string right = fresh ? flash : !reading.empty() ? reading : hintText(*this);
  float rightX = std::max(x0, W - textWidth(FaceSlot::Ui, right) - 10 * ds);
  drawText(FaceSlot::Ui, right, rightX, y, fresh || !reading.empty() ? kGold : kDim);
  float gap = 16 * ds, room = rightX - gap - x0;
  std::string dirty = map.dirty ? " *" : "";
  std::string name = (path.empty() ? "[no name]" : baseName(path)) + dirty;
  float nameW = textWidth(FaceSlot::Ui, name);
  if (nameW > room) {
    std::string kept = shortened(*this, name.substr(0, name.size() - dirty.size()),
                                   room - textWidth(FaceSlot::Ui, dirty));
    name = kept.empty() ? std::string() : kept + dirty;
    nameW = textWidth(FaceSlot::Ui, name);
  }
  drawText(FaceSlot::Ui, name, x0, y, kVellum);
  std::string counts = countsText(*this);
  if (nameW + gap + textWidth(FaceSlot::Ui, counts) <= room)
    drawText(FaceSlot::Ui, counts, x0 + nameW + gap, y, kBodyGrey);
  flushGlyphs();
}

// ---- editor box ----------------------------------------------------------

// The box of the node being edited grows with the text as it is typed, as
// its layout will once the text is kept; it never shrinks below the node.
float App::editorGrowth(const Node& n, const Layout& l) {
  const float pad = cfg.node_pad * scale, wrapW = std::max(8.f, n.w * scale - 2 * pad);
  const size_t typed =
      std::max<size_t>(1, editorLines(editBody ? FaceSlot::Body : FaceSlot::Title, wrapW).lines.size());
  const size_t titles = editBody ? l.titleLines.size() : typed;
  const size_t bodies = editBody ? typed : l.bodyLines.size();
  return std::max(0.f, cardPixels(n, titles, bodies) - n.h * scale);
}

// The caret's line is the last one starting at or before it, so a caret at
// a wrap that took no byte (a word cut in two) stands at the next line's
// start. The selection is a band behind the text on each line it covers,
// in pieces where the line changes direction.
float App::drawEditor(float x, float y, float w, FaceSlot slot) {
  const FaceMetrics& m = text.metrics[static_cast<int>(slot)];
  editX = x;
  editY = y;
  editW = w;
  // The wrapped lines are cached while the text, face and width stay.
  const EditorLayout& layout = editorLines(slot, w);
  const std::vector<ParagraphLine>& lines = layout.lines;
  const std::vector<size_t>& starts = layout.starts;
  const size_t row = lineOf(starts, std::min(editCursor, editBuf.size()));
  const size_t s0 = edit.selStart(), s1 = edit.selEnd();
  for (size_t j = 0; j < lines.size() && s0 < s1; ++j) {
    const size_t size = lines[j].text.size();
    const size_t a = std::clamp(s0, starts[j], starts[j] + size) - starts[j];
    const size_t b = std::clamp(s1, starts[j], starts[j] + size) - starts[j];
    const bool past = s1 > starts[j] + size && j + 1 < lines.size();  // the break too
    if (a == b && !past) continue;
    const EditRow r = editRow(layout, j, false);
    const float top = y + j * m.lineHeight - m.ascent;
    for (const auto& [xa, xb] : selectionBands(*r.shaped, a, b))
      fillRect(x + r.left + xa, top, xb - xa, m.lineHeight, kSelection);
    if (past) {
      // The selected break, at the end the line reads towards.
      const float breakW = 0.3f * m.lineHeight;
      const float at = lines[j].rightToLeft() ? r.left - breakW : r.left + lineWidth(*r.shaped);
      fillRect(x + at, top, breakW, m.lineHeight, kSelection);
    }
  }
  const auto [first, last] = linesInView(lines.size(), y, m, float(viewH));
  for (size_t j = first; j < last; ++j) {
    const float base = y + j * m.lineHeight;
    const EditRow r = editRow(layout, j, false);
    drawGlyphs(slot, *r.shaped, x + r.left, base, kVellum, 1);
    if (j != row) continue;
    const float cx = x + editCaretX();
    flushGlyphs();
    fillRect(cx, base - m.ascent, std::max(1.f, 1.5f * displayScale), m.ascent + m.descent, kCaret);
  }
  flushGlyphs();
  return lines.size() * m.lineHeight;
}

// ---- help screen ---------------------------------------------------------
//
// Two sections, the keys and the ":" words, each starting a column and
// running on into more columns where the window is not tall enough. A
// window too narrow for them at the usual row pitch gets tighter rows, and
// then loses the last columns, so the text keeps a readable size.

namespace {

// One line of the help screen: a section heading or a row.
struct HelpLine {
  std::string what, does;
  bool heading = false;
};

std::vector<HelpLine> helpLines() {
  std::vector<HelpLine> lines{{"keys and the mouse", "", true}};
  for (const KeyHelpLine& row : keyHelp()) lines.push_back({row.keys, row.what});
  lines.push_back({"commands: type : then the word", "", true});
  // A synonym (no help of its own) stands beside the word before it.
  for (const CommandWord& w : commandWords()) {
    if (*w.help || lines.back().heading)
      lines.push_back({w.word, w.help});
    else
      lines.back().what += std::string(", ") + w.word;
  }
  return lines;
}

struct HelpColumn {
  size_t first = 0, count = 0;  // a run of helpLines()
  float whatW = 0, doesW = 0;

  float width(float m) const { return whatW + m + doesW; }
};

// Columns of at most rows lines; each heading starts a column.
std::vector<HelpColumn> flowHelp(App& app, const std::vector<HelpLine>& lines, size_t rows) {
  std::vector<HelpColumn> cols;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (cols.empty() || cols.back().count >= rows || (lines[i].heading && cols.back().count > 0))
      cols.push_back({i, 0, 0, 0});
    HelpColumn& c = cols.back();
    ++c.count;
    if (lines[i].heading) continue;  // a heading may reach over the descriptions
    c.whatW = std::max(c.whatW, app.textWidth(FaceSlot::Ui, lines[i].what));
    c.doesW = std::max(c.doesW, app.textWidth(FaceSlot::Ui, lines[i].does));
  }
  return cols;
}

float panelWidth(const std::vector<HelpColumn>& cols, float m, float gap) {
  float w = 2 * m + gap * (cols.size() - 1);
  for (const HelpColumn& c : cols) w += c.width(m);
  return w;
}

}  // namespace

void App::drawHelp() {
  const FaceMetrics& ui = text.metrics[static_cast<int>(FaceSlot::Ui)];
  float ds = displayScale, W = static_cast<float>(viewW), H = static_cast<float>(viewH);
  static const std::vector<HelpLine> lines = helpLines();
  float m = 26 * ds, gap = 1.5f * m, r = 0;
  std::vector<HelpColumn> cols;
  for (float pitch : {5 * ds + ui.lineHeight, ds + ui.lineHeight}) {
    r = pitch;
    // One row is kept for the note that columns were left out.
    float room = (H - menuBarH - 12 - 2.4f * m) / r - 1;
    cols = flowHelp(*this, lines, static_cast<size_t>(std::max(2.f, room)));
    if (panelWidth(cols, m, gap) <= W) break;
  }
  bool cut = false;
  while (cols.size() > 1 && panelWidth(cols, m, gap) > W) {
    cols.pop_back();
    cut = true;
  }
  size_t rows = cut ? 1 : 0;
  for (const HelpColumn& c : cols) rows = std::max(rows, c.count + (cut ? 1 : 0));
  float pw = panelWidth(cols, m, gap), ph = rows * r + 2.4f * m;
  float px = std::max(0.f, (W - pw) / 2), py = std::max((H - ph) / 2, menuBarH + 6);
  fillRect(0, 0, W, H, withAlpha(kBackground, 183));
  fillRect(px, py, pw, ph, kPanel);
  strokeRect(px, py, pw, ph, ds, withAlpha(kOxblood, 204));
  float title = py + 0.9f * m + ui.ascent;
  drawText(FaceSlot::Ui, "velku mapper -- what everything does", px + m, title, kGold);
  float x = px + m;
  for (const HelpColumn& c : cols) {
    float base = title + 1.5f * r;
    for (size_t i = c.first; i < c.first + c.count; ++i, base += r) {
      const HelpLine& l = lines[i];
      drawText(FaceSlot::Ui, l.what, x, base, l.heading ? kVellum : kEmber);
      if (!l.heading) drawText(FaceSlot::Ui, l.does, x + c.whatW + m, base, kBodyGrey);
    }
    x += c.width(m) + gap;
  }
  if (cut)
    drawText(FaceSlot::Ui, "a larger window shows the rest", px + m, title + (rows + 0.5f) * r,
             kDim);
  flushGlyphs();
}

// ---- startup mark --------------------------------------------------------

namespace {

constexpr float kTau = 6.2831853f;

// One rune of the field: its place and opacity at time t.
void drawRune(App& app, const RuneParticle& p, float t, float appear, float mottoW, float cx,
              float cy) {
  float ds = app.displayScale, W = static_cast<float>(app.viewW), H = static_cast<float>(app.viewH);
  float prog = p.speed * t + p.phase;
  prog -= std::floor(prog);
  float s = std::sin(kTau * p.swayRate * t + kTau * p.phase) * p.sway;
  float x = p.across ? prog * (W + 120 * ds) - 60 * ds : p.lane * W + s;
  float y = p.across ? p.lane * H + s : prog * (H + 120 * ds) - 60 * ds;
  float a = appear * p.alpha;
  float rx = std::max(240 * ds, 0.62f * mottoW), ry = 172 * ds;
  float ex = (x - cx) / rx, ey = (y - (cy + 78 * ds)) / ry;
  float d = std::sqrt(ex * ex + ey * ey);
  if (d < 1) a *= 0.82f * d * d + 0.18f;
  const GlyphImage* img = app.text.glyph(FaceSlot::Runes, p.glyph, 0);
  if (!img || img->blank || a <= 0.003f) return;
  Color c = (p.glyph * 2654435761u) % 7 == 0 ? kOxblood : kGold;
  SDL_FColor col{c.r / 255.f, c.g / 255.f, c.b / 255.f, a};
  float hw = img->width * p.size / 2, hh = img->height * p.size / 2;
  float th = p.angle + p.spin * t, cs = std::cos(th), sn = std::sin(th);
  const float ox[4] = {-hw, hw, hw, -hw}, oy[4] = {-hh, -hh, hh, hh};
  const float u[4] = {img->uMin, img->uMax, img->uMax, img->uMin};
  const float v[4] = {img->vMin, img->vMin, img->vMax, img->vMax};
  int n = static_cast<int>(app.verts.size());
  for (int k = 0; k < 4; ++k)
    app.verts.push_back(SDL_Vertex{{x + ox[k] * cs - oy[k] * sn, y + ox[k] * sn + oy[k] * cs},
                                   col, {u[k], v[k]}});
  for (int k : {0, 1, 2, 0, 2, 3}) app.indices.push_back(n + k);
}

}  // namespace

void App::drawSplash() {
  std::uint64_t now = SDL_GetTicks();
  if (now >= splashEnd) {
    splashEnd = 0;
    return;
  }
  float span = static_cast<float>(std::max<std::uint64_t>(1, splashEnd - splashStart));
  float fade = std::min(1.f, 3 * static_cast<float>(splashEnd - now) / span);
  if (fade <= 0.004f) return;
  const FaceMetrics& ui = text.metrics[static_cast<int>(FaceSlot::Ui)];
  float ds = displayScale, W = static_cast<float>(viewW), H = static_cast<float>(viewH);
  fillRect(0, 0, W, H, withAlpha(kBackground, static_cast<std::uint8_t>(255 * fade)));
  float t = static_cast<float>(now - splashStart) / 1000.f;
  float cx = W / 2, cy = 0.44f * H;
  const char* motto = "a map of what you know, with the papers attached";
  float mottoW = textWidth(FaceSlot::Ui, motto);
  float appear = std::min(1.f, t / 0.55f) * fade;
  if (!runeGlyphs.empty() && appear > 0.004f) {
    for (const RuneParticle& p : runeGlyphs) drawRune(*this, p, t, appear, mottoW, cx, cy);
    flushGlyphs();
  }
  FaceSlot mark = text.faceLoaded(FaceSlot::Mark) ? FaceSlot::Mark : FaceSlot::Title;
  const char* eth = "\xC3\xB0";
  float mx = cx - textWidth(mark, eth) / 2;
  float b = cy + text.metrics[static_cast<int>(mark)].xHeight / 2;
  for (int k = 0; k < 8; ++k)
    drawText(mark, eth, mx + std::cos(k * kTau / 8) * 7 * ds, b + std::sin(k * kTau / 8) * 7 * ds,
             kOxblood, 0.16f * fade);
  for (int k = 0; k < 4; ++k)
    drawText(mark, eth, mx + std::cos(k * kTau / 4) * 3 * ds, b + std::sin(k * kTau / 4) * 3 * ds,
             kEmber, 0.3f * fade);
  drawText(mark, eth, mx, b, kGold, fade);
  flushGlyphs();
  const char* name = "velku mapper";
  float nameW = textWidth(FaceSlot::Ui, name);
  float n = b + 1.9f * ui.ascent;
  drawText(FaceSlot::Ui, name, cx - nameW / 2, n, kVellum, fade);
  flushGlyphs();
  float w = std::max(220 * ds, 1.9f * nameW);
  fillRect(cx - w / 2, n + ui.descent + 10 * ds, w, std::max(1.f, ds),
           withAlpha(kOxblood, static_cast<std::uint8_t>(0.7f * fade * 255)));
  drawText(FaceSlot::Ui, motto, cx - mottoW / 2, n + ui.descent + 30 * ds + ui.ascent, kBodyGrey,
           0.9f * fade);
  drawText(FaceSlot::Ui, kVersion, W - 16 * ds - textWidth(FaceSlot::Ui, kVersion), H - 14 * ds,
           kDim, 0.8f * fade);
  flushGlyphs();
}

}  // namespace velku
