// The frame: background and dot grid, links, nodes (at overview scale drawn
// in memory), gesture overlays, the glyph batch, rounded boxes, and the two
// zoom operations (setZoom, fitAll).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "app/app.h"
#include "app/palette.h"
#include "export/png.h"
#include "map/layout.h"

namespace velku {

namespace {

using namespace palette;

std::uint8_t cut(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.f, 255.f)); }

void setColor(SDL_Renderer* r, Color c, float alpha = 1) {
  SDL_SetRenderDrawColor(r, c.r, c.g, c.b, cut(c.a * alpha));
}

bool contains(const std::vector<NodeId>& ids, NodeId id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Nothing is drawn further than this from the output's edges: no pixel there
// is ever seen, and screen coordinates within it convert to int safely.
// Maps may hold nodes at any finite place, so shapes are cut to it first.
constexpr float kFar = 1 << 20;

// The view never leaves this range, so the pan times any scale stays a
// finite float.
constexpr double kPanLimit = 1e37;

// Cuts the rectangle to the drawable area around the output; false when
// nothing (or not a number) is left.
bool clipFar(const App& app, SDL_FRect& r) {
  float x0 = std::max(r.x, -kFar), y0 = std::max(r.y, -kFar);
  float x1 = std::min(r.x + r.w, app.viewW + kFar), y1 = std::min(r.y + r.h, app.viewH + kFar);
  if (!(x1 > x0 && y1 > y0)) return false;
  if (x0 != r.x || y0 != r.y || x1 != r.x + r.w || y1 != r.y + r.h) r = SDL_FRect{x0, y0, x1 - x0, y1 - y0};
  return true;
}

bool withinFar(const App& app, double x, double y) {
  return x >= -kFar && x <= app.viewW + kFar && y >= -kFar && y <= app.viewH + kFar;
}

float heldPan(double v) {
  return std::isnan(v) ? 0.f : static_cast<float>(std::clamp(v, -kPanLimit, kPanLimit));
}

void clampView(App& app) {
  app.panX = heldPan(app.panX);
  app.panY = heldPan(app.panY);
}

// The canvas's rectangles and points in the renderer's draw colour, to the
// renderer or, while the overview is drawn in memory, there.
void fillRects(App& app, const SDL_FRect* rects, int count) {
  if (!app.overview.attached()) {
    SDL_RenderFillRects(app.renderer, rects, count);
    return;
  }
  Color c;
  SDL_GetRenderDrawColor(app.renderer, &c.r, &c.g, &c.b, &c.a);
  for (int i = 0; i < count; ++i)
    app.overview.fillRect(rects[i].x, rects[i].y, rects[i].w, rects[i].h, c);
}

// A point covers the one pixel a rectangle of 1 x 1 at it would.
void drawPoints(App& app, const SDL_FPoint* points, int count) {
  if (!app.overview.attached()) {
    SDL_RenderPoints(app.renderer, points, count);
    return;
  }
  Color c;
  SDL_GetRenderDrawColor(app.renderer, &c.r, &c.g, &c.b, &c.a);
  for (int i = 0; i < count; ++i) app.overview.fillRect(points[i].x, points[i].y, 1, 1, c);
}

}  // namespace

// ---- primitives ----------------------------------------------------------

void App::fillRect(float x, float y, float w, float h, Color c) {
  SDL_FRect rect{x, y, w, h};
  if (!clipFar(*this, rect)) return;
  setColor(renderer, c);
  fillRects(*this, &rect, 1);
}

void App::strokeRect(float x, float y, float w, float h, float t, Color c) {
  fillRect(x, y, w, t, c);
  fillRect(x, y + h - t, w, t, c);
  fillRect(x, y, t, h, c);
  fillRect(x + w - t, y, t, h, c);
}

// ---- lines ---------------------------------------------------------------
//
// SDL draws lines itself on every renderer but the software one, unless its
// line-method hint asks otherwise: a segment along an axis becomes a
// rectangle, queued after the polyline's other segments; any other segment is
// walked with Bresenham's steps between its rounded ends, clipped to the
// output, and queued as one point per pixel, the last pixel only on the
// polyline's last segment and only when that does not close the loop. A
// software GL pays for every point, so drawLines queues exactly those pixels,
// in the same order, as one rectangle per straight run where the runs are
// long. Where SDL would not take that road, SDL draws the lines itself.

namespace {

// GPU renderers cover a pixel when its centre lies inside a shape; SDL's
// default line drawing is the one described above; no scaling or logical
// size moves the pixels. Then the canvas may regroup pixels, or leave out
// those an opaque shape covers next, and the picture stays the same.
bool pixelsKnown(SDL_Renderer* r) {
  const char* name = SDL_GetRendererName(r);
  if (!name || std::string_view(name) == SDL_SOFTWARE_RENDERER) return false;
  // A line method asked for by name is left to SDL.
  const char* hint = SDL_GetHint(SDL_HINT_RENDER_LINE_METHOD);
  if (hint && SDL_atoi(hint) != 0) return false;
  int lw = 0, lh = 0;
  SDL_RendererLogicalPresentation mode = SDL_LOGICAL_PRESENTATION_DISABLED;
  SDL_GetRenderLogicalPresentation(r, &lw, &lh, &mode);
  if (mode != SDL_LOGICAL_PRESENTATION_DISABLED) return false;
  float sx = 1, sy = 1;
  SDL_GetRenderScale(r, &sx, &sy);
  SDL_Rect view{};
  SDL_GetRenderViewport(r, &view);
  int w = 0, h = 0;
  SDL_GetCurrentRenderOutputSize(r, &w, &h);
  return sx == 1 && sy == 1 && view.x == 0 && view.y == 0 && view.w == w && view.h == h &&
         !SDL_RenderViewportSet(r);
}

// The pixels of one slanted segment, as SDL would queue them, added to the
// polyline's rectangles or points.
void bresenham(App& app, int x1, int y1, int x2, int y2, bool drawLast,
               std::vector<SDL_FRect>& rects, std::vector<SDL_FPoint>& points) {
  SDL_Rect view{0, 0, app.viewW, app.viewH};
  if (!SDL_GetRectAndLineIntersection(&view, &x1, &y1, &x2, &y2)) return;
  int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  bool xMajor = dx >= dy;
  int count = (xMajor ? dx : dy) + 1 - (drawLast ? 0 : 1);
  if (count <= 0) return;
  int d = xMajor ? 2 * dy - dx : 2 * dx - dy;
  int straight = 2 * (xMajor ? dy : dx), diagonal = 2 * (xMajor ? dy - dx : dx - dy);
  int sx = x1 > x2 ? -1 : 1, sy = y1 > y2 ? -1 : 1;
  std::vector<SDL_FRect>& runs = app.lineRects;
  std::vector<SDL_FPoint>& pixels = app.linePixels;
  runs.clear();
  pixels.clear();
  int x = x1, y = y1;
  for (int i = 0; i < count; ++i) {
    pixels.push_back(SDL_FPoint{static_cast<float>(x), static_cast<float>(y)});
    bool newRun = runs.empty() || (xMajor ? runs.back().y != y : runs.back().x != x);
    if (newRun) {
      runs.push_back(SDL_FRect{static_cast<float>(x), static_cast<float>(y), 1, 1});
    } else if (xMajor) {
      runs.back().x = std::min(runs.back().x, static_cast<float>(x));
      runs.back().w += 1;
    } else {
      runs.back().y = std::min(runs.back().y, static_cast<float>(y));
      runs.back().h += 1;
    }
    if (d < 0) {
      d += straight;
      (xMajor ? x : y) += xMajor ? sx : sy;
    } else {
      d += diagonal;
      x += sx;
      y += sy;
    }
  }
  // A rectangle is two triangles of six corners; a point is one.
  if (runs.size() * 4 <= pixels.size())
    rects.insert(rects.end(), runs.begin(), runs.end());
  else
    points.insert(points.end(), pixels.begin(), pixels.end());
}

// A screen point before it is known to be within reach of the output.
struct FarPoint {
  double x, y;
};

// toScreen in double precision: a node far out may be beyond a float's
// reach once scaled.
FarPoint farScreen(const App& app, double x, double y) {
  return FarPoint{(x - app.panX) * app.scale, (y - app.panY) * app.scale + app.menuBarH};
}

// Cuts the segment a-b to the drawable area (Liang and Barsky's clipping:
// the parameter range of the segment inside each of the four edges).
bool clipSegment(const App& app, FarPoint& a, FarPoint& b) {
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
    return false;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x + kFar, app.viewW + kFar - a.x, a.y + kFar, app.viewH + kFar - a.y};
  double t0 = 0, t1 = 1;
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
  }
  if (t0 > t1) return false;
  b = FarPoint{a.x + t1 * dx, a.y + t1 * dy};
  a = FarPoint{a.x + t0 * dx, a.y + t0 * dy};
  return true;
}

// Rounding in the cut of a very long segment may leave a point just outside.
FarPoint inside(const App& app, const FarPoint& p) {
  return FarPoint{std::clamp<double>(p.x, -kFar, app.viewW + kFar),
                  std::clamp<double>(p.y, -kFar, app.viewH + kFar)};
}

SDL_FPoint toFloat(const FarPoint& p) {
  return SDL_FPoint{static_cast<float>(p.x), static_cast<float>(p.y)};
}

// A polyline that leaves the drawable area, segment by segment, each cut to it.
template <typename Point>
void drawCutLines(App& app, const Point* p, int count) {
  for (int i = 0; i + 1 < count; ++i) {
    FarPoint a{p[i].x, p[i].y}, b{p[i + 1].x, p[i + 1].y};
    if (!clipSegment(app, a, b)) continue;
    SDL_FPoint seg[2] = {toFloat(inside(app, a)), toFloat(inside(app, b))};
    app.drawLines(seg, 2);
  }
}

// A polyline whose points may lie anywhere: drawn as it is when it stays
// within reach, else cut.
void drawFarLines(App& app, const FarPoint* p, int count) {
  // Called for every link and dash of a frame: its scratch outlives the call.
  static thread_local std::vector<SDL_FPoint> pts;
  pts.clear();
  for (int i = 0; i < count; ++i) {
    if (!withinFar(app, p[i].x, p[i].y)) return drawCutLines(app, p, count);
    pts.push_back(toFloat(p[i]));
  }
  app.drawLines(pts.data(), count);
}

}  // namespace

void App::drawLines(const SDL_FPoint* p, int count) {
  for (int i = 0; i < count; ++i)
    if (!withinFar(*this, p[i].x, p[i].y)) return drawCutLines(*this, p, count);
  if (!knownPixels) {
    SDL_RenderLines(renderer, p, count);
    return;
  }
  // One polyline has one colour, and a pixel blended twice with one colour
  // comes out the same whichever shape covered it first: its pixels go as
  // one call of rectangles and one of points.
  std::vector<SDL_FRect>& axial = polyRects;
  std::vector<SDL_FPoint>& points = polyPoints;
  axial.clear();
  points.clear();
  bool drewLine = false;
  for (int i = 0; i + 1 < count; ++i) {
    bool sameX = p[i].x == p[i + 1].x, sameY = p[i].y == p[i + 1].y;
    bool last = false;
    if (i == count - 2) {
      last = !drewLine || p[i + 1].x != p[0].x || p[i + 1].y != p[0].y;
    } else if (sameX && sameY) {
      continue;
    }
    float extra = last ? 1.f : 0.f;
    if (sameX) {
      float lo = std::min(p[i].y, p[i + 1].y), hi = std::max(p[i].y, p[i + 1].y);
      SDL_FRect r{p[i].x, lo, 1, hi - lo + extra};
      if (!last && p[i + 1].y < p[i].y) r.y += 1;
      axial.push_back(r);
    } else if (sameY) {
      float lo = std::min(p[i].x, p[i + 1].x), hi = std::max(p[i].x, p[i + 1].x);
      SDL_FRect r{lo, p[i].y, hi - lo + extra, 1};
      if (!last && p[i + 1].x < p[i].x) r.x += 1;
      axial.push_back(r);
    } else {
      bresenham(*this, static_cast<int>(std::round(p[i].x)), static_cast<int>(std::round(p[i].y)),
                static_cast<int>(std::round(p[i + 1].x)),
                static_cast<int>(std::round(p[i + 1].y)), last, axial, points);
    }
    drewLine = true;
  }
  if (!axial.empty()) fillRects(*this, axial.data(), static_cast<int>(axial.size()));
  if (!points.empty()) drawPoints(*this, points.data(), static_cast<int>(points.size()));
}

namespace {

// The part of a that lies outside the whole-pixel rectangle hole, as up to
// four rectangles sharing a's own edges bit for bit. A renderer that covers
// a pixel when its centre is inside then covers exactly a's pixels less the
// hole's. When a piece cannot repeat one of a's edges exactly, a goes whole.
void cutOut(const SDL_FRect& a, const SDL_Rect& hole, std::vector<SDL_FRect>& out) {
  float ax1 = a.x + a.w, ay1 = a.y + a.h;
  float hx0 = static_cast<float>(hole.x), hy0 = static_cast<float>(hole.y);
  float hx1 = hx0 + hole.w, hy1 = hy0 + hole.h;
  if (hole.w <= 0 || hole.h <= 0 || ax1 <= hx0 || a.x >= hx1 || ay1 <= hy0 || a.y >= hy1) {
    out.push_back(a);
    return;
  }
  SDL_FRect pieces[4];
  int n = 0;
  bool exact = true;
  auto piece = [&](float x0, float y0, float x1, float y1) {
    SDL_FRect p{x0, y0, x1 - x0, y1 - y0};
    exact = exact && p.x + p.w == x1 && p.y + p.h == y1;
    pieces[n++] = p;
  };
  float y0 = std::max(a.y, hy0), y1 = std::min(ay1, hy1);
  if (a.y < hy0) piece(a.x, a.y, ax1, hy0);
  if (a.x < hx0) piece(a.x, y0, hx0, y1);
  if (ax1 > hx1) piece(hx1, y0, ax1, y1);
  if (ay1 > hy1) piece(a.x, hy1, ax1, ay1);
  if (!exact) {
    out.push_back(a);
    return;
  }
  out.insert(out.end(), pieces, pieces + n);
}

}  // namespace

void App::fillRound(float x, float y, float w, float h, float r, Color c, float alpha) {
  fillRoundAround(x, y, w, h, r, c, alpha, SDL_Rect{0, 0, 0, 0});
}

void App::fillRoundAround(float x, float y, float w, float h, float r, Color c, float alpha,
                          const SDL_Rect& hole) {
  r = std::min(std::min(w, h) / 2, r);
  setColor(renderer, c, alpha);
  std::vector<SDL_FRect>& rows = roundRows;
  rows.clear();
  if (r <= 0.75f) {
    cutOut(SDL_FRect{x, y, w, h}, hole, rows);
  } else {
    cutOut(SDL_FRect{x, y + r, w, h - 2 * r}, hole, rows);
    int n = static_cast<int>(std::ceil(r));
    for (int i = 0; i < n; ++i) {
      float dy = r - (i + 0.5f);
      float inset = r - std::sqrt(std::max(0.f, r * r - dy * dy));
      float span = w - 2 * inset;
      if (span <= 0) continue;
      cutOut(SDL_FRect{x + inset, y + i, span, 1}, hole, rows);
      cutOut(SDL_FRect{x + inset, y + h - i - 1, span, 1}, hole, rows);
    }
  }
  fillRects(*this, rows.data(), static_cast<int>(rows.size()));
}

void App::strokeRound(float x, float y, float w, float h, float r, Color c, float t, float alpha) {
  r = std::min(std::min(w, h) / 2, r);
  setColor(renderer, c, alpha);
  SDL_FRect strips[4] = {{x + r, y, w - 2 * r, t},
                         {x + r, y + h - t, w - 2 * r, t},
                         {x, y + r, t, h - 2 * r},
                         {x + w - t, y + r, t, h - 2 * r}};
  fillRects(*this, strips, 4);
  if (r <= 0) return;
  int segs = std::max(3, static_cast<int>(std::ceil(1.6f * r)));
  const float pi = 3.14159265f;
  // Line ends are pixel positions: the box's last column is x + w - 1 and its
  // last row y + h - 1, where the right and bottom strips lie, so the arcs of
  // those sides are centred one pixel in from x + w - r and y + h - r.
  const float cx[4] = {x + r, x + w - 1 - r, x + w - 1 - r, x + r};
  const float cy[4] = {y + r, y + r, y + h - 1 - r, y + h - 1 - r};
  const float from[4] = {pi, 1.5f * pi, 0, 0.5f * pi};
  std::vector<SDL_FPoint> pts(segs + 1);
  for (int q = 0; q < 4; ++q) {
    for (int i = 0; i <= segs; ++i) {
      float a = from[q] + 0.5f * pi * i / segs;
      // Whole pixels, as every renderer's lines take them: the software
      // renderer would cut 148.99 down to 148 where the others round it.
      pts[i] = SDL_FPoint{std::round(cx[q] + r * std::cos(a)), std::round(cy[q] + r * std::sin(a))};
    }
    drawLines(pts.data(), segs + 1);
  }
}

// ---- glyph batch ---------------------------------------------------------

void App::drawGlyphs(FaceSlot slot, const ShapedLine& line, float x, float baseline, Color c,
                     float alpha) {
  float a = c.a / 255.f * alpha;
  if (a <= 0.003f || !withinFar(*this, 0, baseline)) return;
  SDL_FColor color{c.r / 255.f, c.g / 255.f, c.b / 255.f, a};
  for (size_t i = 0; i < line.glyphs.size(); ++i) {
    const ShapedGlyph& g = line.glyphs[i];
    float gx = x + line.penX[i] + g.dx;
    if (!withinFar(*this, gx, 0)) continue;
    float px = std::floor(gx);
    int quarter = static_cast<int>((gx - px) * 4);
    const GlyphImage* img = text.glyph(slot, g.glyph, quarter, g.face);
    if (!img || img->blank) continue;
    // A colour picture keeps its own colours; only its opacity follows.
    const SDL_FColor tint = img->color ? SDL_FColor{1, 1, 1, a} : color;
    float left = px + img->left;
    float top = std::round(baseline - g.dy) - img->top;
    float right = left + img->width, bottom = top + img->height;
    int n = static_cast<int>(verts.size());
    verts.push_back(SDL_Vertex{{left, top}, tint, {img->uMin, img->vMin}});
    verts.push_back(SDL_Vertex{{right, top}, tint, {img->uMax, img->vMin}});
    verts.push_back(SDL_Vertex{{right, bottom}, tint, {img->uMax, img->vMax}});
    verts.push_back(SDL_Vertex{{left, bottom}, tint, {img->uMin, img->vMax}});
    for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(n + k);
  }
}

void App::drawText(FaceSlot slot, std::string_view s, float x, float baseline, Color c,
                   float alpha) {
  drawGlyphs(slot, text.shape(slot, s), x, baseline, c, alpha);
}

void App::flushGlyphs() {
  if (!indices.empty()) {
    SDL_RenderGeometry(renderer, text.atlas, verts.data(), static_cast<int>(verts.size()),
                       indices.data(), static_cast<int>(indices.size()));
  }
  verts.clear();
  indices.clear();
}

// ---- level of detail -----------------------------------------------------
//
// Below a title size of about 6 pixels on screen nobody reads the text, and
// its faces are held at their smallest size while the cards go on shrinking.
// There each line becomes one bar in its colour, as wide as the line and as
// tall as the face's x-height, cut to the room the card gives it: the shape
// of the text stays, it no longer runs out of its card, and a frame of
// thousands of cards draws a few thousand rectangles instead of tens of
// thousands of glyphs.

namespace {

constexpr float kReadablePx = 6;    // smallest title size drawn as glyphs
constexpr float kBarAlpha = 0.55f;  // a bar covers what glyphs would only partly cover
constexpr float kTinyCardPx = 4;    // smaller cards are plain rectangles
constexpr float kShortLinkPx = 4;   // shorter links are straight segments
constexpr float kDotGapPx = 4;      // no grid where its dots would lie closer

bool textAsBars(const App& app) { return app.cfg.title_size * app.scale < kReadablePx; }

// A line of text, or its bar, within maxW of x.
void drawLine(App& app, FaceSlot slot, const ShapedLine& line, float x, float baseline, Color c,
              float alpha, float maxW) {
  if (!textAsBars(app)) return app.drawGlyphs(slot, line, x, baseline, c, alpha);
  float w = std::min(lineWidth(line), maxW);
  if (!(w > 0)) return;
  float xh = std::max(1.f, std::round(app.text.metrics[static_cast<int>(slot)].xHeight));
  app.fillRect(x, std::round(baseline) - xh, w, xh, withAlpha(c, cut(c.a * alpha * kBarAlpha)));
}

// One line of a node's text, shaped in its paragraph's direction and
// placed in the room inner wide from x on.
void drawTextLine(App& app, FaceSlot slot, const ParagraphLine& l, float x, float baseline, Color c,
                  float inner) {
  const ShapedLine& shaped = app.text.shape(slot, l.text, l.direction, l.levels);
  drawLine(app, slot, shaped, lineStart(l, lineWidth(shaped), x, inner), baseline, c, 1, inner);
}

}  // namespace


// The lines of a column drawn in a frame: all of them while they are a few
// hundred (the glyphs of a node that is scrolled into view are then in the
// atlas already), else those that reach into the window: a text of
// megabytes has a million lines, and a frame shows a few.
std::pair<size_t, size_t> linesInView(size_t count, float first, const FaceMetrics& m, float viewH) {
  constexpr size_t kAllDrawn = 512;
  if (count <= kAllDrawn || !(m.lineHeight > 0)) return {0, count};
  const double top = std::floor((-m.descent - first) / double(m.lineHeight));
  const double bottom = std::ceil((viewH + m.ascent - first) / double(m.lineHeight)) + 1;
  auto held = [&](double v) { return size_t(std::clamp(v, 0.0, double(count))); };
  return {held(top), held(bottom)};
}

// ---- links ---------------------------------------------------------------

namespace {

double cubic(double a, double b, double c, double d, double t) {
  double u = 1 - t;
  return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
}

}  // namespace

void App::drawEdges(const std::vector<bool>& hidden) {
  const FaceMetrics& bm = text.metrics[static_cast<int>(FaceSlot::Body)];
  auto at = [&](float x, float y) { return farScreen(*this, x, y); };
  std::vector<FarPoint> pts;
  // A link's ends are looked up again only when the place they had last
  // frame no longer holds their id. While every id is on one node only (the
  // index has an entry per node), the node holding an id is the one
  // indexOf finds.
  const bool idsOnce = map.index.size() == map.nodes.size();
  edgeEnds.resize(map.edges.size(), {noPosition, noPosition});
  auto place = [&](NodeId id, size_t& known) {
    if (!idsOnce || known >= map.nodes.size() || map.nodes[known].id != id) known = map.indexOf(id);
    return known;
  };
  for (size_t k = 0; k < map.edges.size(); ++k) {
    const Edge& e = map.edges[k];
    size_t ia = place(e.from, edgeEnds[k].first), ib = place(e.to, edgeEnds[k].second);
    if (ia == noPosition || ib == noPosition || hidden[ia] || hidden[ib]) continue;
    const Node& a = map.nodes[ia];
    const Node& b = map.nodes[ib];
    EdgeGeom g = edgeGeom(a, b, cfg.curved_edges);
    FarPoint p0 = at(g.x0, g.y0), p1 = at(g.x1, g.y1), c1 = at(g.c1x, g.c1y), c2 = at(g.c2x, g.c2y);
    // Links wholly off screen cost nothing more than their bounding box.
    double minX = std::min({p0.x, p1.x, c1.x, c2.x}), maxX = std::max({p0.x, p1.x, c1.x, c2.x});
    double minY = std::min({p0.y, p1.y, c1.y, c2.y}), maxY = std::max({p0.y, p1.y, c1.y, c2.y});
    double m = e.label.empty() ? 20.0 : 20.0 + 0.5 * viewW;
    if (maxX < -m || minX > viewW + m || maxY < -m || minY > viewH + m) continue;
    bool lit = contains(selection, e.from) || contains(selection, e.to);
    Color col = lit ? withAlpha(kEmber, 242) : withAlpha(kDim, 158);
    setColor(renderer, col);
    double span = std::fabs(p1.x - p0.x) + std::fabs(p1.y - p0.y), len = span / 9;
    int n = span < kShortLinkPx ? 1 : len < 8 ? 8 : static_cast<int>(std::min(64.0, len));
    pts.resize(n + 1);
    for (int i = 0; i <= n; ++i) {
      double t = static_cast<double>(i) / n;
      pts[i] = FarPoint{cubic(p0.x, c1.x, c2.x, p1.x, t), cubic(p0.y, c1.y, c2.y, p1.y, t)};
    }
    if (!e.dashed) {
      drawFarLines(*this, pts.data(), n + 1);
    } else {
      for (int i = 1; i <= n; ++i) {
        if (i % 3 == 2) continue;
        drawFarLines(*this, &pts[i - 1], 2);
      }
    }
    if (e.arrow) {
      double q = std::max(5.f, 8 * scale);
      double bx = p1.x - g.dx * q, by = p1.y - g.dy * q;
      double wx = -g.dy * 0.52 * q, wy = g.dx * 0.52 * q;
      FarPoint tri[4] = {{bx + wx, by + wy}, p1, {bx - wx, by - wy}, {bx + wx, by + wy}};
      drawFarLines(*this, tri, 4);
    }
    FarPoint mid{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2};
    if (!e.label.empty() && withinFar(*this, mid.x, mid.y)) {
      const ShapedLine& l = text.shape(FaceSlot::Body, e.label);
      float mx = static_cast<float>(mid.x), my = static_cast<float>(mid.y);
      float tx = mx - lineWidth(l) / 2;
      fillRect(tx - 3, my - 0.85f * bm.ascent, lineWidth(l) + 6, bm.ascent + bm.descent,
               withAlpha(kBackground, 216));
      drawLine(*this, FaceSlot::Body, l, tx, my + 0.15f * bm.ascent, lit ? kEmber : kBodyGrey, 1,
               lineWidth(l));
    }
  }
  flushGlyphs();
}

// ---- nodes ---------------------------------------------------------------

void App::drawNode(const Node& n) {
  const SDL_FPoint origin = toScreen(n.x, n.y);
  float sx = origin.x, sy = origin.y;
  float sw = n.w * scale, sh = n.h * scale;
  // Written so that a box that is not a number is skipped too.
  if (!(sx + sw >= -8 && sx <= viewW + 8 && sy + sh >= menuBarH - 8 && sy <= viewH - statusBarH + 8))
    return;
  const Layout& l = layoutOf(n);
  const FaceMetrics& tm = text.metrics[static_cast<int>(FaceSlot::Title)];
  const FaceMetrics& bm = text.metrics[static_cast<int>(FaceSlot::Body)];
  if (editing && editId == n.id) sh += editorGrowth(n, l);
  bool selected = contains(selection, n.id);
  bool match = !findText.empty() && contains(matches, n.id);
  // Where the text is bars, corners of a pixel or two are square: their arcs
  // would cost more than the rest of the card and show nothing.
  float ds = displayScale, r = textAsBars(*this) ? 0 : 6 * scale, pad = cfg.node_pad * scale;
  // The shapes use the box cut to the drawable area, so a node far larger
  // than the window keeps its corners out of sight; the text keeps the
  // node's own origin.
  SDL_FRect box{sx, sy, sw, sh};
  if (!clipFar(*this, box)) return;
  float bx = box.x, by = box.y, bw = box.w, bh = box.h;
  Color border = match ? kGold : selected ? kOxblood : accentColor(n.accent);
  if (std::min(bw, bh) < kTinyCardPx) {
    fillRect(bx, by, bw, bh, border);
    return;
  }

  // The opaque fill drawn next hides most of the shadow: when the pixels are
  // known, the shadow leaves out those well inside the fill's middle band,
  // sparing a software GL the blending of pixels nobody sees.
  SDL_Rect hidden{0, 0, 0, 0};
  if (knownPixels) {
    float band = std::min(std::min(bw, bh) / 2, r);
    int x0 = static_cast<int>(std::ceil(bx)) + 1, x1 = static_cast<int>(std::floor(bx + bw)) - 1;
    int y0 = static_cast<int>(std::ceil(by + band)) + 1;
    int y1 = static_cast<int>(std::floor(by + bh - band)) - 1;
    if (x1 > x0 && y1 > y0) hidden = SDL_Rect{x0, y0, x1 - x0, y1 - y0};
  }
  fillRoundAround(bx + 1.5f * ds, by + 2 * ds, bw, bh, r, kShadow, 0.35f, hidden);
  fillRound(bx, by, bw, bh, r, kNodeFill, 1);
  strokeRound(bx, by, bw, bh, r, border, selected ? std::max(1.f, 2 * ds) : std::max(1.f, ds),
              selected ? 1.f : 0.9f);
  if (n.id == focus && selection.size() > 1)
    strokeRound(bx - 3 * ds, by - 3 * ds, bw + 6 * ds, bh + 6 * ds, r + 2, kEmber, ds, 0.7f);
  if (n.accent != Accent::None)
    fillRound(bx, by, std::max(2.f, 3 * scale), bh, r / 2, accentColor(n.accent), 0.9f);

  float tx = sx + pad, baseline = sy + pad + tm.ascent;
  // The room for text: the card's width less its padding on both sides.
  float inner = std::max(0.f, sw - 2 * pad);
  bool editHere = editing && editId == n.id;
  float titleH = l.titleLines.size() * tm.lineHeight;
  if (editHere && !editBody) {
    titleH = drawEditor(tx, baseline, std::max(8.f, sw - 2 * pad), FaceSlot::Title);
  } else {
    Color tc = n.title.empty() ? kDim : kVellum;
    const auto [t0, t1] = linesInView(l.titleLines.size(), baseline, tm, float(viewH));
    for (size_t i = t0; i < t1; ++i)
      drawTextLine(*this, FaceSlot::Title, l.titleLines[i], tx, baseline + i * tm.lineHeight, tc, inner);
  }
  // The title lines' top is baseline - ascent; the body starts the title-body gap below their end.
  float bodyTop = baseline - tm.ascent + titleH + kTitleBodyGap * bm.lineHeight;
  if (editHere && editBody) {
    drawEditor(tx, bodyTop + bm.ascent, std::max(8.f, sw - 2 * pad), FaceSlot::Body);
  } else {
    const auto [b0, b1] = linesInView(l.bodyLines.size(), bodyTop + bm.ascent, bm, float(viewH));
    for (size_t i = b0; i < b1; ++i)
      drawTextLine(*this, FaceSlot::Body, l.bodyLines[i], tx, bodyTop + bm.ascent + i * bm.lineHeight,
                   kBodyGrey, inner);
  }

  float footY = sy + sh - 0.55f * pad;
  float fx = tx;
  if (!n.docs.empty()) {
    fillRect(tx, footY - 0.4f * bm.ascent, std::max(2.f, 6 * scale), std::max(1.f, ds),
             withAlpha(kGold, 229));
    std::string label = std::to_string(n.docs.size()) + (n.docs.size() == 1 ? " doc" : " docs");
    float lx = tx + std::max(2.f, 6 * scale) + 4 * scale;
    drawLine(*this, FaceSlot::Body, text.shape(FaceSlot::Body, label), lx, footY, kGold, 0.95f,
             tx + inner - lx);
    fx = lx + textWidth(FaceSlot::Body, label) + 8 * scale;
  }
  if (!n.link.empty())
    drawLine(*this, FaceSlot::Body, text.shape(FaceSlot::Body, "link"), fx, footY, kEmber, 0.9f,
             tx + inner - fx);

  if (n.id == focus || selected)
    fillRound(bx + bw - 4 * ds, by + bh / 2 - 4 * ds, 8 * ds, 8 * ds, 4 * ds, kOxblood, 0.95f);
  if (n.collapsed) {
    setColor(renderer, withAlpha(kGold, 204));
    for (int k = 0; k < 3; ++k) {
      SDL_FRect sq{bx + bw + 4 * ds + k * 4 * ds, by + bh / 2 - ds, 2 * ds, 2 * ds};
      fillRects(*this, &sq, 1);
    }
  }
}

// ---- the frame -----------------------------------------------------------

namespace {

// Where the first dot column (or row) falls: the remainder keeps the sign
// of the dividend. A pan far out whose product overflows a float still has
// its place in the grid, found in double precision.
float dotOffset(float pan, float scale, float spacing) {
  float p = -pan * scale;
  if (std::isfinite(p)) return std::fmod(p, spacing);
  return static_cast<float>(std::fmod(-static_cast<double>(pan) * scale, spacing));
}

void drawDots(App& app) {
  float spacing = 40 * app.scale;
  if (!(spacing >= kDotGapPx && spacing < kFar)) return;
  while (spacing < 14) spacing *= 2;
  float ox = dotOffset(app.panX, app.scale, spacing);
  float oy = dotOffset(app.panY, app.scale, spacing);
  if (!std::isfinite(ox) || !std::isfinite(oy)) return;
  // Both loops end within the window: at most one dot per spacing across it.
  const int across = static_cast<int>(app.viewW / spacing) + 2;
  const int down = static_cast<int>(app.viewH / spacing) + 2;
  std::vector<SDL_FPoint> pts;
  float bottom = app.viewH - app.statusBarH;
  for (int j = 0; j <= down; ++j) {
    float y = app.menuBarH + oy + j * spacing;
    if (y >= bottom) break;
    if (y < app.menuBarH) continue;
    for (int i = 0; i <= across; ++i) {
      float x = ox + i * spacing;
      if (x >= app.viewW) break;
      pts.push_back(SDL_FPoint{x, y});
    }
  }
  setColor(app.renderer, kDots);
  drawPoints(app, pts.data(), static_cast<int>(pts.size()));
}

// ---- the overview in memory ----------------------------------------------
//
// At overview scale the canvas is thousands of flat rectangles and single
// pixels a few pixels across. A software GL spends most of such a frame
// setting up and blending each of them; filled in memory and sent as one
// picture they cost a few milliseconds. That holds where every shape is such
// a rectangle (text as bars, no editor box with its glyphs) and the canvas
// knows the renderer's pixels, so the picture is the one the renderer draws.

bool overviewInMemory(const App& app) { return app.knownPixels && textAsBars(app) && !app.editing; }

// The overview starts in a streaming texture the size of the output; false
// when none can be had, and the renderer draws the canvas itself.
bool beginOverview(App& app) {
  SDL_Texture*& tex = app.overviewTextures[app.overviewTurn];
  float tw = 0, th = 0;
  if (tex && (!SDL_GetTextureSize(tex, &tw, &th) || tw != app.viewW || th != app.viewH)) {
    SDL_DestroyTexture(tex);
    tex = nullptr;
  }
  if (!tex) {
    tex = SDL_CreateTexture(app.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                            app.viewW, app.viewH);
    if (!tex) return false;
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(tex, SDL_SCALEMODE_NEAREST);
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (!SDL_LockTexture(tex, nullptr, &pixels, &pitch)) return false;
  app.overview.attach(static_cast<std::uint32_t*>(pixels), pitch / 4, app.viewW, app.viewH);
  return true;
}

// The menu bar and the status line are opaque and drawn over the canvas
// next: only the band between them goes to the screen.
void endOverview(App& app) {
  SDL_Texture* tex = app.overviewTextures[app.overviewTurn];
  app.overview.detach();
  SDL_UnlockTexture(tex);
  const SDL_FRect band{0, app.menuBarH, static_cast<float>(app.viewW),
                       app.viewH - app.statusBarH - app.menuBarH};
  if (band.h > 0) SDL_RenderTexture(app.renderer, tex, &band, &band);
  app.overviewTurn ^= 1;
}

// Out of overview scale its two pictures (66 MB for a 4K window) are let go.
void dropOverview(App& app) {
  for (SDL_Texture*& tex : app.overviewTextures) {
    if (tex) SDL_DestroyTexture(tex);
    tex = nullptr;
  }
}

// The frame just drawn, written once as a PNG for a test that compares what
// the video drivers draw; the path comes from the environment at start.
void dumpFrame(App& app) {
  std::vector<std::uint8_t> pixels;
  int w = 0, h = 0;
  std::string err;
  const std::string path = std::exchange(app.frameDumpPath, std::string());
  if (!captureFrame(app, pixels, w, h))
    SDL_Log("frame dump: %s", SDL_GetError());
  else if (!png::write(path, w, h, pixels.data(), err))
    SDL_Log("frame dump: %s", err.c_str());
  else
    SDL_Log("frame dump: wrote %s (%dx%d, display scale %g)", path.c_str(), w, h, app.displayScale);
}

}  // namespace

void App::measureView() {
  SDL_GetCurrentRenderOutputSize(renderer, &viewW, &viewH);
  int winW = 0, winH = 0;
  SDL_GetWindowSize(window, &winW, &winH);
  pixelRatio = winW < 1 ? 1.f : static_cast<float>(viewW) / winW;
  const FaceMetrics& ui = text.metrics[static_cast<int>(FaceSlot::Ui)];
  statusBarH = std::round(12 * displayScale + ui.lineHeight);
  menuBarH = cfg.zen ? 0 : std::round(13 * displayScale + ui.lineHeight);
  knownPixels = pixelsKnown(renderer);
}

void App::render() {
  drawFrame();
  if (!frameDumpPath.empty() && splashEnd == 0 && !text.frameIncomplete()) dumpFrame(*this);
  SDL_RenderPresent(renderer);
  framed = true;
}

void App::drawFrame() {
  text.beginFrame();
  measureView();
  clampView(*this);

  const bool inMemory = overviewInMemory(*this) && beginOverview(*this);
  if (!inMemory) dropOverview(*this);
  // An opaque background: clearing gives the same pixels as a filled rectangle, cheaper.
  setColor(renderer, kBackground);
  if (inMemory)
    overview.clear(kBackground);
  else
    SDL_RenderClear(renderer);
  if (cfg.dots) drawDots(*this);
  std::vector<bool> hidden = map.hiddenMask();
  drawEdges(hidden);
  for (size_t i = 0; i < map.nodes.size(); ++i) {
    if (hidden[i]) continue;
    drawNode(map.nodes[i]);
    flushGlyphs();
  }
  if (inMemory) endOverview(*this);
  if (drag == DragMode::Link) {
    if (const Node* from = map.find(linkFrom)) {
      float mx = 0, my = 0;
      SDL_GetMouseState(&mx, &my);
      setColor(renderer, withAlpha(kOxblood, 229));
      FarPoint ends[2] = {farScreen(*this, static_cast<double>(from->x) + from->w,
                                    static_cast<double>(from->y) + from->h / 2),
                          {mx * pixelRatio, my * pixelRatio}};
      drawFarLines(*this, ends, 2);
    }
  } else if (drag == DragMode::Band) {
    const SDL_FPoint corner = toScreen(std::min(dragX0, dragX1), std::min(dragY0, dragY1));
    float x0 = corner.x, y0 = corner.y;
    float w = std::fabs(dragX1 - dragX0) * scale, h = std::fabs(dragY1 - dragY0) * scale;
    fillRect(x0, y0, w, h, withAlpha(kOxblood, 30));
    strokeRect(x0, y0, w, h, displayScale, withAlpha(kOxblood, 204));
  }
  if (!cfg.zen) drawMenuBar();
  if (papers.open) drawGrep();
  if (preview.open) drawPreview();
  drawStatus();
  drawMenuPanel();
  if (showHelp) drawHelp();
  if (splashEnd != 0) drawSplash();
}

// ---- zoom ----------------------------------------------------------------

void App::setZoom(float z, float ax, float ay) {
  z = std::clamp(z, kMinZoom, kMaxZoom);
  if (std::fabs(z - zoom) < 0.0005f) return;
  if (ax < 0) ax = viewW / 2.f;
  if (ay < 0) ay = (viewH - statusBarH + menuBarH) / 2;
  float s0 = scale;
  zoom = z;
  scale = z * displayScale;
  std::string err;
  bool ok = initFonts(err);
  panX += ax / s0 - ax / scale;
  panY += (ay - menuBarH) / s0 - (ay - menuBarH) / scale;
  refreshHeights();
  if (!ok) {
    setFlash(err);
    return;
  }
  setFlash("zoom " + std::to_string(static_cast<int>(std::lround(100 * zoom))) + "%");
}

void App::centreOnOrigin() {
  measureView();
  panX = -viewW / 2.f / scale;
  panY = -canvasHeight() / 2 / scale;
}

void App::fittedView(const Map& m, float& z, float& px, float& py) {
  measureView();
  // In double precision: the box of nodes far out may pass a float's range.
  double l = 0, t = 0, r = 1, b = 1;
  m.bounds(l, t, r, b);
  l -= 40, t -= 40, r += 40, b += 40;
  const double canvasH = canvasHeight();
  const double fit = std::min(canvasH / std::max(1.0, (b - t) * displayScale),
                              viewW / std::max(1.0, (r - l) * displayScale));
  z = static_cast<float>(std::clamp(fit, 0.2, 2.0));
  const float s = displayScale * z;
  px = heldPan((l + r) / 2 - viewW / 2.0 / s);
  py = heldPan((t + b) / 2 - canvasH / 2 / s);
}

void App::fitAll() {
  float px = 0, py = 0;
  fittedView(map, zoom, px, py);
  scale = displayScale * zoom;
  std::string err;
  if (!initFonts(err)) setFlash(err);
  refreshHeights();
  panX = px;
  panY = py;
}

}  // namespace velku
