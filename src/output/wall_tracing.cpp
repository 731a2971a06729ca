#include "output/wall_tracing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <unordered_map>

#include "document/effect_codes.h"
#include "render/cell_renderer.h"
#include "render/image_transforms.h"

namespace qm {
namespace {

// Lengths and distances below this, in cell units, are zero. Mask bands are whole
// pixels of images at most kMaxPngDimension wide, far coarser than this.
constexpr double kEps = 1e-9;

struct Segment {
  GridPoint a;
  GridPoint b;
};

GridPoint Sub(GridPoint p, GridPoint q) {
  return {p.x - q.x, p.y - q.y};
}
double Cross(GridPoint u, GridPoint v) {
  return u.x * v.y - u.y * v.x;
}
double Dot(GridPoint u, GridPoint v) {
  return u.x * v.x + u.y * v.y;
}
double Length(GridPoint u) {
  return std::sqrt(Dot(u, u));
}
GridPoint Along(GridPoint a, GridPoint b, double t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

double SignedArea(const CellPolygon& polygon) {
  double sum = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const GridPoint& p = polygon[i];
    const GridPoint& q = polygon[(i + 1) % polygon.size()];
    sum += p.x * q.y - q.x * p.y;
  }
  return sum / 2;
}

CellPolygon Box(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

bool IsWholeCell(const CellPolygon& polygon) {
  if (polygon.size() != 4) return false;
  double min_x = 1, min_y = 1, max_x = 0, max_y = 0;
  for (const GridPoint& p : polygon) {
    min_x = std::min(min_x, p.x);
    min_y = std::min(min_y, p.y);
    max_x = std::max(max_x, p.x);
    max_y = std::max(max_y, p.y);
  }
  return min_x < kEps && min_y < kEps && max_x > 1 - kEps && max_y > 1 - kEps &&
         std::abs(SignedArea(polygon)) > 1 - kEps;
}

// A wall section's band along an axis of n pixels, in units of the axis: the
// pixels t + 1 to n - 2 - t, t = n div 3, as the renderer's masks keep them.
struct Band {
  double lo = 0;
  double hi = 0;
  bool empty = true;
  explicit Band(int n) {
    if (n <= 0) return;
    const int t = n / 3;
    const int first = t + 1;
    const int last = n - 2 - t;
    empty = last < first;
    lo = static_cast<double>(first) / n;
    hi = static_cast<double>(last + 1) / n;
  }
};

// The covered parts of the tile itself, before it is turned and placed, in the
// tile's units (0 to 1 each way, y downwards).
std::vector<CellPolygon> TileParts(int effect, int width, int height) {
  const Band rows(height);
  const Band cols(width);
  std::vector<CellPolygon> parts;
  auto box = [&parts](double x0, double y0, double x1, double y1) {
    if (x1 - x0 > kEps && y1 - y0 > kEps) parts.push_back(Box(x0, y0, x1, y1));
  };
  // Each arm only where its band exists at all (tiles under five pixels have none).
  auto row_band = [&](double x0, double x1) {
    if (!rows.empty) box(x0, rows.lo, x1, rows.hi);
  };
  auto col_band = [&](double y0, double y1) {
    if (!cols.empty) box(cols.lo, y0, cols.hi, y1);
  };
  switch (effect) {
    case EffectMaskUpperLeftDiagonal:
      parts.push_back({{0, 0}, {1, 0}, {0, 1}});
      break;
    case EffectMaskLowerRightDiagonal:
      parts.push_back({{1, 0}, {1, 1}, {0, 1}});
      break;
    case EffectMaskLowerLeftDiagonal:
      parts.push_back({{0, 0}, {1, 1}, {0, 1}});
      break;
    case EffectMaskUpperRightDiagonal:
      parts.push_back({{0, 0}, {1, 0}, {1, 1}});
      break;
    case EffectMaskCrossSection:
      row_band(0, 1);
      col_band(0, 1);
      break;
    case EffectMaskHorizontalSection:
      row_band(0, 1);
      break;
    case EffectMaskVerticalSection:
    case EffectMaskShadedVerticalSection:  // its shaded edges are translucent shadow
      col_band(0, 1);
      break;
    case EffectMaskUpperTSection:
      row_band(0, 1);
      col_band(0, rows.lo);
      break;
    case EffectMaskLowerTSection:
      row_band(0, 1);
      col_band(rows.hi, 1);
      break;
    case EffectMaskLeftTSection:
      col_band(0, 1);
      row_band(0, cols.lo);
      break;
    case EffectMaskRightTSection:
      col_band(0, 1);
      row_band(cols.hi, 1);
      break;
    case EffectMaskUpperLeftSection:
      col_band(0, rows.hi);
      row_band(0, cols.hi);
      break;
    case EffectMaskUpperRightSection:
      col_band(0, rows.hi);
      row_band(cols.lo, 1);
      break;
    case EffectMaskLowerLeftSection:
      col_band(rows.lo, 1);
      row_band(0, cols.hi);
      break;
    case EffectMaskLowerRightSection:
      col_band(rows.lo, 1);
      row_band(cols.lo, 1);
      break;
    default:
      parts.push_back(Box(0, 0, 1, 1));
      break;
  }
  return parts;
}

// Turns a point of the tile (its units) clockwise by `degrees` as the renderer
// turns the picture: about the tile's centre, into the bounding box of the turned
// tile, which is then what fills the destination.
class Turn {
 public:
  Turn(int degrees, int width, int height)
      : degrees_(((degrees % 360) + 360) % 360), width_(width), height_(height) {
    if (degrees_ % 90 != 0) {
      const double theta = degrees_ * std::numbers::pi / 180;
      cos_ = std::cos(theta);
      sin_ = std::sin(theta);
      const ImageSize size = RotatedSize(width, height, degrees_);
      turned_width_ = std::max(size.width, 1);
      turned_height_ = std::max(size.height, 1);
    }
  }
  GridPoint operator()(GridPoint p) const {
    switch (degrees_) {
      case 0:
        return p;
      case 90:
        return {1 - p.y, p.x};
      case 180:
        return {1 - p.x, 1 - p.y};
      case 270:
        return {p.y, 1 - p.x};
      default:
        break;
    }
    const double x = (p.x - 0.5) * width_;
    const double y = (p.y - 0.5) * height_;
    const double tx = x * cos_ - y * sin_;
    const double ty = x * sin_ + y * cos_;
    return {std::clamp(tx / turned_width_ + 0.5, 0.0, 1.0),
            std::clamp(ty / turned_height_ + 0.5, 0.0, 1.0)};
  }

 private:
  int degrees_;
  int width_;
  int height_;
  double cos_ = 1;
  double sin_ = 0;
  int turned_width_ = 1;
  int turned_height_ = 1;
};

// Points in order with positive area, repeated points gone; empty when nothing
// of area is left.
CellPolygon Normalized(CellPolygon polygon) {
  CellPolygon out;
  for (const GridPoint& p : polygon) {
    if (out.empty() || Length(Sub(p, out.back())) > kEps) out.push_back(p);
  }
  while (out.size() > 1 && Length(Sub(out.front(), out.back())) <= kEps) out.pop_back();
  if (out.size() < 3) return {};
  const double area = SignedArea(out);
  if (std::abs(area) < kEps) return {};
  if (area < 0) std::reverse(out.begin(), out.end());
  return out;
}

// --- One cell ----------------------------------------------------------------

// The parameters along a-b (strictly inside it) where it meets the edges of
// `polygon`.
void Crossings(GridPoint a, GridPoint b, const CellPolygon& polygon, std::vector<double>& ts) {
  const GridPoint d1 = Sub(b, a);
  const double len1 = Length(d1);
  for (std::size_t k = 0; k < polygon.size(); ++k) {
    const GridPoint c = polygon[k];
    const GridPoint d = polygon[(k + 1) % polygon.size()];
    const GridPoint d2 = Sub(d, c);
    const double denom = Cross(d1, d2);
    const GridPoint ca = Sub(c, a);
    if (std::abs(denom) > kEps * len1 * Length(d2)) {
      const double t = Cross(ca, d2) / denom;
      const double u = Cross(ca, d1) / denom;
      if (t > kEps && t < 1 - kEps && u > -kEps && u < 1 + kEps) ts.push_back(t);
    } else if (std::abs(Cross(d1, ca)) <= kEps * len1) {
      // Along the same line: where the other edge starts and ends.
      for (GridPoint p : {c, d}) {
        const double t = Dot(Sub(p, a), d1) / (len1 * len1);
        if (t > kEps && t < 1 - kEps) ts.push_back(t);
      }
    }
  }
}

enum class Where { Outside, Inside, SameEdge, OppositeEdge };

// Where point m of an edge running along `direction` lies against a convex
// polygon of positive area.
Where Classify(GridPoint m, GridPoint direction, const CellPolygon& polygon) {
  double least = 1e300;
  std::size_t least_edge = 0;
  for (std::size_t k = 0; k < polygon.size(); ++k) {
    const GridPoint c = polygon[k];
    const GridPoint d = Sub(polygon[(k + 1) % polygon.size()], c);
    const double distance = Cross(d, Sub(m, c)) / Length(d);
    if (distance < -kEps) return Where::Outside;
    if (distance < least) {
      least = distance;
      least_edge = k;
    }
  }
  if (least > kEps) return Where::Inside;
  const GridPoint edge = Sub(polygon[(least_edge + 1) % polygon.size()], polygon[least_edge]);
  return Dot(edge, direction) > 0 ? Where::SameEdge : Where::OppositeEdge;
}

// The boundary of the union of a cell's parts as directed edges, covered ground
// to the left (in the sense of a positive cross product).
std::vector<Segment> CellBoundary(const std::vector<CellPolygon>& parts) {
  std::vector<Segment> edges;
  for (const CellPolygon& part : parts) {
    if (IsWholeCell(part)) {
      const CellPolygon whole = Box(0, 0, 1, 1);
      for (std::size_t i = 0; i < 4; ++i) edges.push_back({whole[i], whole[(i + 1) % 4]});
      return edges;
    }
  }
  std::vector<double> ts;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const CellPolygon& part = parts[i];
    for (std::size_t k = 0; k < part.size(); ++k) {
      const GridPoint a = part[k];
      const GridPoint b = part[(k + 1) % part.size()];
      ts.assign({0.0, 1.0});
      for (std::size_t j = 0; j < parts.size(); ++j) {
        if (j != i) Crossings(a, b, parts[j], ts);
      }
      std::sort(ts.begin(), ts.end());
      const GridPoint direction = Sub(b, a);
      for (std::size_t s = 0; s + 1 < ts.size(); ++s) {
        const double t0 = ts[s];
        const double t1 = ts[s + 1];
        if (t1 - t0 <= kEps) continue;
        const GridPoint m = Along(a, b, (t0 + t1) / 2);
        bool keep = true;
        for (std::size_t j = 0; j < parts.size() && keep; ++j) {
          if (j == i) continue;
          switch (Classify(m, direction, parts[j])) {
            case Where::Outside:
              break;
            case Where::Inside:
            case Where::OppositeEdge:  // covered on both sides
              keep = false;
              break;
            case Where::SameEdge:  // two parts share the edge: one of them draws it
              keep = j > i;
              break;
          }
        }
        if (keep) edges.push_back({Along(a, b, t0), Along(a, b, t1)});
      }
    }
  }
  return edges;
}

// Which side of the cell an edge lies on: 0 left, 1 right, 2 top, 3 bottom, -1
// inside.
int SideOf(const Segment& e) {
  auto near = [](double v, double to) { return std::abs(v - to) <= kEps; };
  if (near(e.a.x, 0) && near(e.b.x, 0)) return 0;
  if (near(e.a.x, 1) && near(e.b.x, 1)) return 1;
  if (near(e.a.y, 0) && near(e.b.y, 0)) return 2;
  if (near(e.a.y, 1) && near(e.b.y, 1)) return 3;
  return -1;
}

struct Interval {
  double lo;
  double hi;
};

// What is left of [lo, hi] once `cut` is taken away.
std::vector<Interval> Subtract(Interval span, std::vector<Interval> cut) {
  std::sort(cut.begin(), cut.end(),
            [](const Interval& p, const Interval& q) { return p.lo < q.lo; });
  std::vector<Interval> left;
  double from = span.lo;
  for (const Interval& c : cut) {
    if (c.hi <= from + kEps) continue;
    if (c.lo >= span.hi - kEps) break;
    if (c.lo > from + kEps) left.push_back({from, c.lo});
    from = std::max(from, c.hi);
  }
  if (span.hi > from + kEps) left.push_back({from, span.hi});
  return left;
}

// --- Joining edges into outlines ------------------------------------------------

// Vertices are matched on a grid of 2^-20 cells: far finer than any mask's pixel,
// far coarser than the rounding of the arithmetic that found them.
constexpr double kVertexScale = 1 << 20;

std::uint64_t VertexKey(GridPoint p) {
  const auto x = static_cast<std::int64_t>(std::llround(p.x * kVertexScale));
  const auto y = static_cast<std::int64_t>(std::llround(p.y * kVertexScale));
  return (static_cast<std::uint64_t>(x) << 32) ^ static_cast<std::uint64_t>(y & 0xffffffff);
}

// Whether b lies on the way from a to c, so that the outline needs no corner there.
bool Straight(GridPoint a, GridPoint b, GridPoint c) {
  const GridPoint in = Sub(b, a);
  const GridPoint out = Sub(c, b);
  const double li = Length(in), lo = Length(out);
  if (li <= kEps || lo <= kEps) return true;
  return std::abs(Cross(in, out)) <= kEps * li * lo && Dot(in, out) > 0;
}

// Corners only: a point between two edges along one line goes.
WallOutline WithoutStraightPoints(const std::vector<GridPoint>& loop) {
  std::vector<GridPoint> points;
  points.reserve(loop.size());
  for (const GridPoint& p : loop) {
    while (points.size() >= 2 && Straight(points[points.size() - 2], points.back(), p)) {
      points.pop_back();
    }
    points.push_back(p);
  }
  // The run through the starting point.
  std::size_t front = 0;
  for (bool changed = true; changed && points.size() - front >= 3;) {
    changed = false;
    if (Straight(points[points.size() - 2], points.back(), points[front])) {
      points.pop_back();
      changed = true;
    } else if (Straight(points.back(), points[front], points[front + 1])) {
      ++front;
      changed = true;
    }
  }
  points.erase(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(front));
  if (points.size() < 3) return {};
  // Start at the top-most, then left-most corner, so that equal outlines read alike.
  const auto first = std::min_element(points.begin(), points.end(), [](GridPoint p, GridPoint q) {
    return p.y < q.y - kEps || (std::abs(p.y - q.y) <= kEps && p.x < q.x);
  });
  std::rotate(points.begin(), first, points.end());
  return points;
}

std::vector<WallOutline> JoinEdges(const std::vector<Segment>& edges) {
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> starting;
  starting.reserve(edges.size());
  for (std::size_t i = 0; i < edges.size(); ++i) starting[VertexKey(edges[i].a)].push_back(i);
  std::vector<bool> used(edges.size(), false);
  std::vector<WallOutline> outlines;
  for (std::size_t first = 0; first < edges.size(); ++first) {
    if (used[first]) continue;
    used[first] = true;
    const std::uint64_t home = VertexKey(edges[first].a);
    std::vector<GridPoint> loop{edges[first].a};
    std::size_t at = first;
    bool closed = false;
    for (;;) {
      const Segment& here = edges[at];
      const std::uint64_t key = VertexKey(here.b);
      const GridPoint in = Sub(here.b, here.a);
      // Where several edges leave one point (two blocks touching at a corner),
      // take the one turning furthest towards the covered side, so that each block
      // closes on itself.
      std::size_t best = edges.size();
      double best_turn = -10;
      auto consider = [&](std::size_t candidate) {
        const GridPoint out = Sub(edges[candidate].b, edges[candidate].a);
        const double turn = std::atan2(Cross(in, out), Dot(in, out));
        if (turn > best_turn) {
          best_turn = turn;
          best = candidate;
        }
      };
      if (auto found = starting.find(key); found != starting.end()) {
        for (std::size_t candidate : found->second) {
          if (!used[candidate] || candidate == first) {
            if (candidate == first && key != home) continue;
            consider(candidate);
          }
        }
      }
      if (best == edges.size()) break;  // a loose end: arithmetic gone astray
      if (best == first) {
        closed = true;
        break;
      }
      used[best] = true;
      loop.push_back(edges[best].a);
      at = best;
    }
    if (!closed) continue;
    WallOutline outline = WithoutStraightPoints(loop);
    if (outline.size() >= 3 && std::abs(SignedArea(outline)) > kEps) {
      outlines.push_back(std::move(outline));
    }
  }
  return outlines;
}

}  // namespace

std::vector<CellPolygon> CoveredParts(int effect, int rotation, int tile_width, int tile_height) {
  const bool whole_tile = IsZoom(effect) || IsOpacity(effect);
  const std::vector<CellPolygon> tile_parts =
      TileParts(whole_tile ? EffectPositionFull : effect, tile_width, tile_height);
  const Turn turn(2 * rotation, std::max(tile_width, 1), std::max(tile_height, 1));
  // The destinations at a cell of 4 pixels are the exact quarters of any cell.
  const EffectPlacement placement = EffectDestinations(effect, 4, 4);
  std::vector<CellPolygon> parts;
  for (int r = 0; r < placement.count; ++r) {
    const PixelRect rect = placement.rects[static_cast<std::size_t>(r)];
    const double x0 = rect.left / 4.0, y0 = rect.top / 4.0;
    const double w = rect.Width() / 4.0, h = rect.Height() / 4.0;
    for (const CellPolygon& part : tile_parts) {
      CellPolygon placed;
      for (const GridPoint& p : part) {
        const GridPoint q = turn(p);
        placed.push_back({x0 + q.x * w, y0 + q.y * h});
      }
      placed = Normalized(std::move(placed));
      if (!placed.empty()) parts.push_back(std::move(placed));
    }
  }
  return parts;
}

std::vector<WallOutline> TraceOutlines(
    int columns, int rows, const std::function<std::vector<CellPolygon>(int, int)>& parts) {
  if (columns <= 0 || rows <= 0) return {};
  const std::size_t cells = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
  std::vector<std::vector<Segment>> boundary(cells);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      std::vector<CellPolygon> normalized;
      for (CellPolygon& part : parts(column, row)) {
        CellPolygon p = Normalized(std::move(part));
        if (!p.empty()) normalized.push_back(std::move(p));
      }
      boundary[static_cast<std::size_t>(row) * columns + column] = CellBoundary(normalized);
    }
  }

  // Along a side two cells share, what both cover is inside the union: each
  // cell's edge there keeps only the stretch its neighbour leaves open.
  static constexpr int kOpposite[4] = {1, 0, 3, 2};
  static constexpr int kStepX[4] = {-1, 1, 0, 0};
  static constexpr int kStepY[4] = {0, 0, -1, 1};
  std::vector<Segment> edges;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const GridPoint origin{static_cast<double>(column), static_cast<double>(row)};
      for (const Segment& e : boundary[static_cast<std::size_t>(row) * columns + column]) {
        const int side = SideOf(e);
        const int nx = column + (side >= 0 ? kStepX[side] : 0);
        const int ny = row + (side >= 0 ? kStepY[side] : 0);
        const bool shared = side >= 0 && nx >= 0 && ny >= 0 && nx < columns && ny < rows;
        std::vector<Segment> pieces;
        if (!shared) {
          pieces.push_back(e);
        } else {
          const bool vertical = side < 2;
          auto along = [vertical](GridPoint p) { return vertical ? p.y : p.x; };
          std::vector<Interval> cut;
          for (const Segment& f : boundary[static_cast<std::size_t>(ny) * columns + nx]) {
            if (SideOf(f) != kOpposite[side]) continue;
            cut.push_back({std::min(along(f.a), along(f.b)), std::max(along(f.a), along(f.b))});
          }
          const double a = along(e.a), b = along(e.b);
          for (const Interval& left : Subtract({std::min(a, b), std::max(a, b)}, cut)) {
            const double from = a < b ? left.lo : left.hi;
            const double to = a < b ? left.hi : left.lo;
            const GridPoint p = vertical ? GridPoint{e.a.x, from} : GridPoint{from, e.a.y};
            const GridPoint q = vertical ? GridPoint{e.a.x, to} : GridPoint{to, e.a.y};
            pieces.push_back({p, q});
          }
        }
        for (const Segment& piece : pieces) {
          edges.push_back({{piece.a.x + origin.x, piece.a.y + origin.y},
                           {piece.b.x + origin.x, piece.b.y + origin.y}});
        }
      }
    }
  }
  return JoinEdges(edges);
}

bool SlotShown(const TMap& level, const Tileset& tileset, const LayerSlot& slot, int layer) {
  if (!level.LayerVisible(layer)) return false;
  const int t = slot.TileIndex;
  if (t == 0 || t >= tileset.TileCount()) return false;
  return level.ShowHidden() != 0 || !tileset.Properties(t).Hidden();
}

std::vector<CellPolygon> WallPartsOfCell(const TMap& level, const Tileset& tileset,
                                         const TileRoles& roles, int x, int y) {
  std::vector<CellPolygon> parts;
  for (int s = 0; s < kLayerCount; ++s) {
    const LayerSlot slot = level.Slot(x, y, s);
    if (roles.Of(slot.TileIndex).kind != TileRoleKind::Wall) continue;
    if (!SlotShown(level, tileset, slot, s)) continue;
    const PngImage& image = tileset.Image(slot.TileIndex);
    std::vector<CellPolygon> more =
        CoveredParts(slot.TileEffect, slot.TileRotation, image.Width(), image.Height());
    for (CellPolygon& part : more) {
      if (IsWholeCell(part)) return {std::move(part)};
      parts.push_back(std::move(part));
    }
  }
  return parts;
}

std::vector<WallOutline> TraceWalls(const TMap& level, const Tileset& tileset,
                                    const TileRoles& roles, ExportRegion region,
                                    const std::function<bool(int, int)>& skip) {
  return TraceOutlines(region.Columns(), region.Rows(), [&](int column, int row) {
    const int x = region.first_column + column;
    const int y = region.first_row + row;
    if (skip && skip(x, y)) return std::vector<CellPolygon>{};
    return WallPartsOfCell(level, tileset, roles, x, y);
  });
}

}  // namespace qm
