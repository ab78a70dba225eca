// The frame: background and dot grid, links, nodes, gesture overlays, the
// glyph batch, rounded boxes, and the two zoom operations (setZoom, fitAll).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "app/app.h"
#include "app/palette.h"
#include "map/layout.h"

namespace velku {

namespace {

using namespace palette;

std::uint8_t cut(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.f, 255.f)); }

void setColor(SDL_Renderer* r, Color c, float alpha = 1) {
  SDL_SetRenderDrawColor(r, c.r, c.g, c.b, cut(c.a * alpha));
}

Color withAlpha(Color c, std::uint8_t a) {
  c.a = a;
  return c;
}

bool contains(const std::vector<NodeId>& ids, NodeId id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

// ---- primitives ----------------------------------------------------------

void App::fillRect(float x, float y, float w, float h, Color c) {
  setColor(renderer, c);
  SDL_FRect rect{x, y, w, h};
  SDL_RenderFillRect(renderer, &rect);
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

// The pixels of one slanted segment, queued as SDL queues them.
void bresenham(App& app, int x1, int y1, int x2, int y2, bool drawLast) {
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
    SDL_RenderFillRects(app.renderer, runs.data(), static_cast<int>(runs.size()));
  else
    SDL_RenderPoints(app.renderer, pixels.data(), static_cast<int>(pixels.size()));
}

}  // namespace

void App::drawLines(const SDL_FPoint* p, int count) {
  if (!knownPixels) {
    SDL_RenderLines(renderer, p, count);
    return;
  }
  std::vector<SDL_FRect> axial;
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
                static_cast<int>(std::round(p[i + 1].y)), last);
    }
    drewLine = true;
  }
  if (!axial.empty()) SDL_RenderFillRects(renderer, axial.data(), static_cast<int>(axial.size()));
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
  SDL_RenderFillRects(renderer, rows.data(), static_cast<int>(rows.size()));
}

void App::strokeRound(float x, float y, float w, float h, float r, Color c, float t, float alpha) {
  r = std::min(std::min(w, h) / 2, r);
  setColor(renderer, c, alpha);
  SDL_FRect strips[4] = {{x + r, y, w - 2 * r, t},
                         {x + r, y + h - t, w - 2 * r, t},
                         {x, y + r, t, h - 2 * r},
                         {x + w - t, y + r, t, h - 2 * r}};
  SDL_RenderFillRects(renderer, strips, 4);
  int segs = std::max(3, static_cast<int>(std::ceil(1.6f * r)));
  const float pi = 3.14159265f;
  const float cx[4] = {x + r, x + w - r, x + w - r, x + r};
  const float cy[4] = {y + r, y + r, y + h - r, y + h - r};
  const float from[4] = {pi, 1.5f * pi, 0, 0.5f * pi};
  std::vector<SDL_FPoint> pts(segs + 1);
  for (int q = 0; q < 4; ++q) {
    for (int i = 0; i <= segs; ++i) {
      float a = from[q] + 0.5f * pi * i / segs;
      pts[i] = SDL_FPoint{cx[q] + r * std::cos(a), cy[q] + r * std::sin(a)};
    }
    drawLines(pts.data(), segs + 1);
  }
}

// ---- glyph batch ---------------------------------------------------------

void App::drawGlyphs(FaceSlot slot, const ShapedLine& line, float x, float baseline, Color c,
                     float alpha) {
  float a = c.a / 255.f * alpha;
  if (a <= 0.003f) return;
  SDL_FColor color{c.r / 255.f, c.g / 255.f, c.b / 255.f, a};
  for (size_t i = 0; i < line.glyphs.size(); ++i) {
    const ShapedGlyph& g = line.glyphs[i];
    float gx = x + line.penX[i] + g.dx;
    float px = std::floor(gx);
    int quarter = static_cast<int>((gx - px) * 4);
    const GlyphImage* img = text.glyph(slot, g.glyph, quarter);
    if (!img || img->blank) continue;
    float left = px + img->left;
    float top = std::round(baseline - g.dy) - img->top;
    float right = left + img->width, bottom = top + img->height;
    int n = static_cast<int>(verts.size());
    verts.push_back(SDL_Vertex{{left, top}, color, {img->uMin, img->vMin}});
    verts.push_back(SDL_Vertex{{right, top}, color, {img->uMax, img->vMin}});
    verts.push_back(SDL_Vertex{{right, bottom}, color, {img->uMax, img->vMax}});
    verts.push_back(SDL_Vertex{{left, bottom}, color, {img->uMin, img->vMax}});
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

// ---- links ---------------------------------------------------------------

namespace {

float cubic(float a, float b, float c, float d, float t) {
  float u = 1 - t;
  return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
}

}  // namespace

void App::drawEdges(const std::vector<bool>& hidden) {
  const FaceMetrics& bm = text.metrics[static_cast<int>(FaceSlot::Body)];
  auto sx = [&](float x) { return (x - panX) * scale; };
  auto sy = [&](float y) { return (y - panY) * scale + menuBarH; };
  std::vector<SDL_FPoint> pts;
  for (const Edge& e : map.edges) {
    size_t ia = map.indexOf(e.from), ib = map.indexOf(e.to);
    if (ia == noPosition || ib == noPosition || hidden[ia] || hidden[ib]) continue;
    const Node& a = map.nodes[ia];
    const Node& b = map.nodes[ib];
    EdgeGeom g = edgeGeom(a, b, cfg.curved_edges);
    float x0 = sx(g.x0), y0 = sy(g.y0), x1 = sx(g.x1), y1 = sy(g.y1);
    float c1x = sx(g.c1x), c1y = sy(g.c1y), c2x = sx(g.c2x), c2y = sy(g.c2y);
    // Links wholly off screen cost nothing more than their bounding box.
    float minX = std::min({x0, x1, c1x, c2x}), maxX = std::max({x0, x1, c1x, c2x});
    float minY = std::min({y0, y1, c1y, c2y}), maxY = std::max({y0, y1, c1y, c2y});
    float m = e.label.empty() ? 20.f : 20.f + 0.5f * viewW;
    if (maxX < -m || minX > viewW + m || maxY < -m || minY > viewH + m) continue;
    bool lit = contains(selection, e.from) || contains(selection, e.to);
    Color col = lit ? withAlpha(kEmber, 242) : withAlpha(kDim, 158);
    setColor(renderer, col);
    float len = (std::fabs(x1 - x0) + std::fabs(y1 - y0)) / 9;
    int n = len < 8 ? 8 : static_cast<int>(std::min(64.f, len));
    pts.resize(n + 1);
    for (int i = 0; i <= n; ++i) {
      float t = static_cast<float>(i) / n;
      pts[i] = SDL_FPoint{cubic(x0, c1x, c2x, x1, t), cubic(y0, c1y, c2y, y1, t)};
    }
    if (!e.dashed) {
      drawLines(pts.data(), n + 1);
    } else {
      for (int i = 1; i <= n; ++i) {
        if (i % 3 == 2) continue;
        drawLines(&pts[i - 1], 2);
      }
    }
    if (e.arrow) {
      float q = std::max(5.f, 8 * scale);
      float bx = x1 - g.dx * q, by = y1 - g.dy * q;
      float wx = -g.dy * 0.52f * q, wy = g.dx * 0.52f * q;
      SDL_FPoint tri[4] = {{bx + wx, by + wy}, {x1, y1}, {bx - wx, by - wy}, {bx + wx, by + wy}};
      drawLines(tri, 4);
    }
    if (!e.label.empty()) {
      const ShapedLine& l = text.shape(FaceSlot::Body, e.label);
      float mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
      float tx = mx - lineWidth(l) / 2;
      fillRect(tx - 3, my - 0.85f * bm.ascent, lineWidth(l) + 6, bm.ascent + bm.descent,
               Color{12, 11, 14, 216});
      drawGlyphs(FaceSlot::Body, l, tx, my + 0.15f * bm.ascent, lit ? kEmber : kBodyGrey, 1);
    }
  }
  flushGlyphs();
}

// ---- nodes ---------------------------------------------------------------

void App::drawNode(const Node& n) {
  float sx = (n.x - panX) * scale, sy = (n.y - panY) * scale + menuBarH;
  float sw = n.w * scale, sh = n.h * scale;
  if (sx + sw < -8 || sx > viewW + 8 || sy + sh < menuBarH - 8 || sy > viewH - statusBarH + 8)
    return;
  const Layout& l = layoutOf(n);
  const FaceMetrics& tm = text.metrics[static_cast<int>(FaceSlot::Title)];
  const FaceMetrics& bm = text.metrics[static_cast<int>(FaceSlot::Body)];
  bool selected = contains(selection, n.id);
  bool match = !findText.empty() && contains(matches, n.id);
  float ds = displayScale, r = 6 * scale, pad = cfg.node_pad * scale;

  // The opaque fill drawn next hides most of the shadow: when the pixels are
  // known, the shadow leaves out those well inside the fill's middle band,
  // sparing a software GL the blending of pixels nobody sees.
  SDL_Rect hidden{0, 0, 0, 0};
  if (knownPixels) {
    float band = std::min(std::min(sw, sh) / 2, r);
    int x0 = static_cast<int>(std::ceil(sx)) + 1, x1 = static_cast<int>(std::floor(sx + sw)) - 1;
    int y0 = static_cast<int>(std::ceil(sy + band)) + 1;
    int y1 = static_cast<int>(std::floor(sy + sh - band)) - 1;
    if (x1 > x0 && y1 > y0) hidden = SDL_Rect{x0, y0, x1 - x0, y1 - y0};
  }
  fillRoundAround(sx + 1.5f * ds, sy + 2 * ds, sw, sh, r, kShadow, 0.35f, hidden);
  fillRound(sx, sy, sw, sh, r, kNodeFill, 1);
  Color border = match ? kGold : selected ? kOxblood : accentColor(n.accent);
  strokeRound(sx, sy, sw, sh, r, border, selected ? std::max(1.f, 2 * ds) : std::max(1.f, ds),
              selected ? 1.f : 0.9f);
  if (n.id == focus && selection.size() > 1)
    strokeRound(sx - 3 * ds, sy - 3 * ds, sw + 6 * ds, sh + 6 * ds, r + 2, kEmber, ds, 0.7f);
  if (n.accent != Accent::None)
    fillRound(sx, sy, std::max(2.f, 3 * scale), sh, r / 2, accentColor(n.accent), 0.9f);

  float tx = sx + pad, baseline = sy + pad + tm.ascent;
  bool editHere = editing && editId == n.id;
  float titleH = l.titleLines.size() * tm.lineHeight;
  if (editHere && !editBody) {
    titleH = drawEditor(tx, baseline, std::max(8.f, sw - 2 * pad), FaceSlot::Title);
  } else {
    Color tc = n.title.empty() ? kDim : kVellum;
    for (size_t i = 0; i < l.titleLines.size(); ++i)
      drawText(FaceSlot::Title, l.titleLines[i], tx, baseline + i * tm.lineHeight, tc);
  }
  // The title lines' top is baseline - ascent; the body starts 0.45 lines below their end.
  float bodyTop = baseline - tm.ascent + titleH + 0.45f * bm.lineHeight;
  if (editHere && editBody) {
    drawEditor(tx, bodyTop + bm.ascent, std::max(8.f, sw - 2 * pad), FaceSlot::Body);
  } else {
    for (size_t i = 0; i < l.bodyLines.size(); ++i)
      drawText(FaceSlot::Body, l.bodyLines[i], tx, bodyTop + bm.ascent + i * bm.lineHeight,
               kBodyGrey);
  }

  float footY = sy + sh - 0.55f * pad;
  float fx = tx;
  if (!n.docs.empty()) {
    fillRect(tx, footY - 0.4f * bm.ascent, std::max(2.f, 6 * scale), std::max(1.f, ds),
             Color{176, 141, 87, 229});
    std::string label = std::to_string(n.docs.size()) + (n.docs.size() == 1 ? " doc" : " docs");
    float lx = tx + std::max(2.f, 6 * scale) + 4 * scale;
    drawText(FaceSlot::Body, label, lx, footY, kGold, 0.95f);
    fx = lx + textWidth(FaceSlot::Body, label) + 8 * scale;
  }
  if (!n.link.empty()) drawText(FaceSlot::Body, "link", fx, footY, kEmber, 0.9f);

  if (n.id == focus || selected)
    fillRound(sx + sw - 4 * ds, sy + sh / 2 - 4 * ds, 8 * ds, 8 * ds, 4 * ds, kOxblood, 0.95f);
  if (n.collapsed) {
    setColor(renderer, Color{176, 141, 87, 204});
    for (int k = 0; k < 3; ++k) {
      SDL_FRect sq{sx + sw + 4 * ds + k * 4 * ds, sy + sh / 2 - ds, 2 * ds, 2 * ds};
      SDL_RenderFillRect(renderer, &sq);
    }
  }
}

// ---- the frame -----------------------------------------------------------

namespace {

void drawDots(App& app) {
  float spacing = 40 * app.scale;
  while (spacing < 14) spacing *= 2;
  float ox = std::fmod(-app.panX * app.scale, spacing);
  float oy = std::fmod(-app.panY * app.scale, spacing);
  std::vector<SDL_FPoint> pts;
  float bottom = app.viewH - app.statusBarH;
  for (int j = 0;; ++j) {
    float y = app.menuBarH + oy + j * spacing;
    if (y >= bottom) break;
    if (y < app.menuBarH) continue;
    for (int i = 0;; ++i) {
      float x = ox + i * spacing;
      if (x >= app.viewW) break;
      pts.push_back(SDL_FPoint{x, y});
    }
  }
  setColor(app.renderer, kDots);
  SDL_RenderPoints(app.renderer, pts.data(), static_cast<int>(pts.size()));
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
  SDL_RenderPresent(renderer);
  framed = true;
}

void App::drawFrame() {
  text.beginFrame();
  measureView();

  // An opaque background: clearing gives the same pixels as a filled rectangle, cheaper.
  setColor(renderer, kBackground);
  SDL_RenderClear(renderer);
  if (cfg.dots) drawDots(*this);
  std::vector<bool> hidden = map.hiddenMask();
  drawEdges(hidden);
  for (size_t i = 0; i < map.nodes.size(); ++i) {
    if (hidden[i]) continue;
    drawNode(map.nodes[i]);
    flushGlyphs();
  }
  if (drag == DragMode::Link) {
    if (const Node* from = map.find(linkFrom)) {
      float mx = 0, my = 0;
      SDL_GetMouseState(&mx, &my);
      setColor(renderer, withAlpha(kOxblood, 229));
      SDL_FPoint ends[2] = {{(from->x + from->w - panX) * scale,
                             (from->y + from->h / 2 - panY) * scale + menuBarH},
                            {mx * pixelRatio, my * pixelRatio}};
      drawLines(ends, 2);
    }
  } else if (drag == DragMode::Band) {
    float x0 = (std::min(dragX0, dragX1) - panX) * scale;
    float y0 = (std::min(dragY0, dragY1) - panY) * scale + menuBarH;
    float w = std::fabs(dragX1 - dragX0) * scale, h = std::fabs(dragY1 - dragY0) * scale;
    fillRect(x0, y0, w, h, withAlpha(kOxblood, 30));
    float t = displayScale;
    Color edge = withAlpha(kOxblood, 204);
    fillRect(x0, y0, w, t, edge);
    fillRect(x0, y0 + h - t, w, t, edge);
    fillRect(x0, y0, t, h, edge);
    fillRect(x0 + w - t, y0, t, h, edge);
  }
  if (!cfg.zen) drawMenuBar();
  drawStatus();
  drawMenuPanel();
  if (showHelp) drawHelp();
  if (splashEnd != 0) drawSplash();
}

// ---- zoom ----------------------------------------------------------------

void App::setZoom(float z, float ax, float ay) {
  z = std::clamp(z, 0.2f, 5.f);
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

void App::fitAll() {
  measureView();
  float l = 0, t = 0, r = 1, b = 1;
  map.bounds(l, t, r, b);
  l -= 40, t -= 40, r += 40, b += 40;
  float canvasH = canvasHeight();
  float z = std::min(canvasH / std::max(1.f, (b - t) * displayScale),
                     viewW / std::max(1.f, (r - l) * displayScale));
  zoom = std::clamp(z, 0.2f, 2.f);
  scale = displayScale * zoom;
  std::string err;
  if (!initFonts(err)) setFlash(err);
  refreshHeights();
  panX = (l + r) / 2 - viewW / 2.f / scale;
  panY = (t + b) / 2 - canvasH / 2 / scale;
}

}  // namespace velku
