/*
 * Writes a level as a Universal VTT file. BuildVttScene walks the export region and collects three
 * things: shown light tiles, door and window cells as portals, and traced wall outlines shifted
 * into level grid units. VttJsonWithoutImage turns that scene into compact JSON.
 * ExportUniversalVtt writes that JSON without its closing brace, then streams the region's PNG
 * through Base64Sink into the "image" string one band at a time. When an overlay is asked for,
 * OverlayPainter draws the scene over a copy of each band, written as a second PNG. The finishing
 * calls must run in order (PNG, base64, closing quote) before either file is committed.
 */
#include "output/uvtt_export.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <numbers>

#include "common/errors.h"
#include "common/file_io.h"
#include "output/picture_writers.h"

namespace qm {
namespace {

using Json = nlohmann::ordered_json;

// The door or window of a cell: its top-most shown slot with either role.
std::optional<std::pair<LayerSlot, TileRoleKind>> OpeningAt(const TMap& level,
                                                            const Tileset& tileset,
                                                            const TileRoles& roles, int x, int y) {
  // Cells are 1-based up to MapSize; outside that range there is no opening, so neighbours off the
  // map's edge never count as wall.
  if (x < 1 || y < 1 || x > MapSize || y > MapSize) return std::nullopt;
  // Scans from the top layer down, so when several layers hold a door or window, the top shown one
  // decides the kind and the rotation.
  for (int s = kLayerCount - 1; s >= 0; --s) {
    const LayerSlot slot = level.Slot(x, y, s);
    const TileRoleKind kind = roles.Of(slot.TileIndex).kind;
    if (kind != TileRoleKind::Door && kind != TileRoleKind::Window) continue;
    // A door or window that is not shown does not end the search; lower slots are still tried.
    if (SlotShown(level, tileset, slot, s)) return std::make_pair(slot, kind);
  }
  return std::nullopt;
}

// Coordinates in files are kept to a millionth of a cell: finer than any
// picture's pixel, and free of the last digits of binary fractions.
double Tidy(double v) {
  const double r = std::round(v * 1e6) / 1e6;
  // The test also catches negative zero (e.g. -1e-9 rounds to -0), which is returned as plain 0 so
  // the JSON never holds "-0.0".
  return r == 0 ? 0 : r;
}

Json PointJson(GridPoint p) {
  Json point;
  point["x"] = Tidy(p.x);
  point["y"] = Tidy(p.y);
  return point;
}

std::string Upper(std::string text) {
  // The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values,
  // which is undefined.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// --- The walls overlay ----------------------------------------------------------

struct Rgb {
  std::uint8_t r, g, b;
};
constexpr Rgb kWallColour{230, 20, 20};
constexpr Rgb kPortalColour{20, 200, 40};
constexpr Rgb kLightColour{250, 220, 0};

// Draws the scene over one band of the picture: strokes as thick lines, lights as
// a dot with a ring at their range.
class OverlayPainter {
 public:
  // Scene points are in level grid units, so a point maps to (p - origin) * cell size. Example:
  // first_column 3, cell 100, a light at x 2.5 lands at pixel 50.
  OverlayPainter(const VttScene& scene, int cell_size) : size_(cell_size) {
    const GridPoint origin{scene.region.first_column - 1.0, scene.region.first_row - 1.0};
    auto pixel = [&](GridPoint p) {
      return GridPoint{(p.x - origin.x) * cell_size, (p.y - origin.y) * cell_size};
    };
    // At least 2 pixels, else a sixteenth of a cell (6.25 at cell 100). Outline strokes get half
    // of this as their half-thickness; portals get all of it, so they are drawn twice as thick.
    const double wall_width = std::max(2.0, cell_size / 16.0);
    for (const WallOutline& outline : scene.walls) {
      for (std::size_t i = 0; i < outline.size(); ++i) {
        // The index wraps so the last point joins the first, closing each outline.
        strokes_.push_back({pixel(outline[i]), pixel(outline[(i + 1) % outline.size()]),
                            wall_width / 2, kWallColour});
      }
    }
    for (const VttPortal& portal : scene.portals) {
      strokes_.push_back(
          {pixel(portal.bounds[0]), pixel(portal.bounds[1]), wall_width, kPortalColour});
    }
    for (const VttLight& light : scene.lights) {
      // The ring's radius in pixels is the light's range in cells times the cell size.
      lights_.push_back({pixel(light.position), light.range * cell_size});
    }
  }

  // `band` holds picture rows band * cell size on, `width` pixels each.
  void Paint(int band, std::uint8_t* pixels, int width) const {
    // The band covers picture rows top to bottom - 1; `put` turns an absolute row into a row of
    // the band's RGB buffer.
    const double top = static_cast<double>(band) * size_;
    const double bottom = top + size_;
    const std::size_t stride = 3 * static_cast<std::size_t>(width);
    auto put = [&](int x, int y, Rgb c) {
      std::uint8_t* p = pixels + stride * static_cast<std::size_t>(y - band * size_) + 3 * x;
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
    };
    auto rows = [&](double lo, double hi, auto&& row) {
      const int y0 = std::max(static_cast<int>(std::floor(lo)), band * size_);
      // Clamping to the band's own rows keeps `put` inside the buffer for shapes that span several
      // bands.
      const int y1 = std::min(static_cast<int>(std::ceil(hi)), (band + 1) * size_ - 1);
      for (int y = y0; y <= y1; ++y) row(y);
    };
    for (const Stroke& s : strokes_) {
      const double lo_y = std::min(s.a.y, s.b.y) - s.half, hi_y = std::max(s.a.y, s.b.y) + s.half;
      if (hi_y < top || lo_y >= bottom) continue;
      // Columns are clamped to the picture's width for the same reason.
      const int x0 = std::max(0, static_cast<int>(std::floor(std::min(s.a.x, s.b.x) - s.half)));
      const int x1 =
          std::min(width - 1, static_cast<int>(std::ceil(std::max(s.a.x, s.b.x) + s.half)));
      const GridPoint d{s.b.x - s.a.x, s.b.y - s.a.y};
      const double length2 = d.x * d.x + d.y * d.y;
      rows(lo_y, hi_y, [&](int y) {
        for (int x = x0; x <= x1; ++x) {
          // Pixel centres sit at +0.5. t projects the centre onto the segment, clamped to its
          // ends, so the painted shape is a capsule. A zero-length segment uses t = 0, giving a
          // disc about a.
          const double px = x + 0.5 - s.a.x, py = y + 0.5 - s.a.y;
          const double t = length2 > 0 ? std::clamp((px * d.x + py * d.y) / length2, 0.0, 1.0) : 0;
          const double ex = px - t * d.x, ey = py - t * d.y;
          if (ex * ex + ey * ey <= s.half * s.half) put(x, y, s.colour);
        }
      });
    }
    // The dot's radius is at least 3 pixels, else a fifth of a cell (20 at cell 100).
    const double dot = std::max(3.0, size_ / 5.0);
    for (const Light& light : lights_) {
      const double reach = std::max(dot, light.radius + 1);
      if (light.centre.y + reach < top || light.centre.y - reach >= bottom) continue;
      const int x0 = std::max(0, static_cast<int>(std::floor(light.centre.x - reach)));
      const int x1 = std::min(width - 1, static_cast<int>(std::ceil(light.centre.x + reach)));
      rows(light.centre.y - reach, light.centre.y + reach, [&](int y) {
        for (int x = x0; x <= x1; ++x) {
          const double dx = x + 0.5 - light.centre.x, dy = y + 0.5 - light.centre.y;
          const double r = std::sqrt(dx * dx + dy * dy);
          // Paints a filled dot plus a ring about 3 pixels wide on the range circle.
          if (r <= dot || std::abs(r - light.radius) <= 1.5) put(x, y, kLightColour);
        }
      });
    }
  }

 private:
  struct Stroke {
    GridPoint a, b;
    // Half the line's thickness, in pixels.
    double half;
    Rgb colour;
  };
  struct Light {
    GridPoint centre;
    double radius;
  };
  int size_;
  std::vector<Stroke> strokes_;
  std::vector<Light> lights_;
};

// The standard base64 alphabet: index n gives the character for a 6-bit value n.
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Encoded text gathers up to 64 KiB before it is passed on, so the output sink gets few large
// writes.
constexpr std::size_t kBase64Buffer = 1 << 16;

}  // namespace

// Bytes wait in pending_ across calls, so callers may split data anywhere. Each full group of 3
// bytes gives 4 characters of 6 bits: 0x01 0x02 0x03 gives indices 0, 16, 8, 3, which is "AQID".
void Base64Sink::Write(const void* data, std::size_t size) {
  const auto* in = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    pending_[pending_count_++] = *in++;
    --size;
    if (pending_count_ == 3) {
      const std::uint32_t v =
          (std::uint32_t{pending_[0]} << 16) | (std::uint32_t{pending_[1]} << 8) | pending_[2];
      buffer_ += kBase64[(v >> 18) & 63];
      buffer_ += kBase64[(v >> 12) & 63];
      buffer_ += kBase64[(v >> 6) & 63];
      buffer_ += kBase64[v & 63];
      pending_count_ = 0;
      if (buffer_.size() >= kBase64Buffer) Flush();
    }
  }
}

void Base64Sink::Finish() {
  // One leftover byte gives two characters and "==", two give three and "=". Example: a lone 0xFF
  // gives indices 63 and 48, which is "/w==".
  if (pending_count_ > 0) {
    const std::uint32_t v = (std::uint32_t{pending_[0]} << 16) |
                            (pending_count_ > 1 ? std::uint32_t{pending_[1]} << 8 : 0);
    buffer_ += kBase64[(v >> 18) & 63];
    buffer_ += kBase64[(v >> 12) & 63];
    buffer_ += pending_count_ > 1 ? kBase64[(v >> 6) & 63] : '=';
    buffer_ += '=';
    pending_count_ = 0;
  }
  Flush();
}

void Base64Sink::Flush() {
  if (!buffer_.empty()) out_.Write(buffer_.data(), buffer_.size());
  buffer_.clear();
}

bool IsUniversalVttName(const std::string& path) {
  // The extension is compared in upper case, so ".Uvtt" and ".DD2VTT" both match.
  const std::string ext = Upper(FileExtension(path));
  return ext == ".UVTT" || ext == ".DD2VTT";
}

VttScene BuildVttScene(const TMap& level, const Tileset& tileset, const TileRoles& roles,
                       ExportRegion region) {
  VttScene scene;
  scene.region = region;
  const GridPoint origin{region.first_column - 1.0, region.first_row - 1.0};
  auto in_region = [&](int x, int y) {
    return x >= region.first_column && x <= region.last_column && y >= region.first_row &&
           y <= region.last_row;
  };
  auto opening = [&](int x, int y) { return OpeningAt(level, tileset, roles, x, y); };
  // A door's neighbours tell which way the wall runs; one outside the region
  // still does.
  auto wall_like = [&](int x, int y) {
    if (x < 1 || y < 1 || x > MapSize || y > MapSize) return false;
    // A neighbour counts as wall when it holds an opening or any shown wall part, even outside the
    // export region.
    return opening(x, y).has_value() || !WallPartsOfCell(level, tileset, roles, x, y).empty();
  };

  for (int y = region.first_row; y <= region.last_row; ++y) {
    for (int x = region.first_column; x <= region.last_column; ++x) {
      for (int s = 0; s < kLayerCount; ++s) {
        const LayerSlot slot = level.Slot(x, y, s);
        const TileRole& role = roles.Of(slot.TileIndex);
        if (role.kind != TileRoleKind::Light || !SlotShown(level, tileset, slot, s)) continue;
        // Every shown light slot adds a light, so a cell may yield several at one centre. Cell x
        // spans x-1 to x in grid units, so cell 3's centre is 2.5.
        scene.lights.push_back({{x - 0.5, y - 0.5}, role.range, role.intensity, role.color});
      }
      const auto found = opening(x, y);
      if (!found) continue;
      const bool across = wall_like(x - 1, y) && wall_like(x + 1, y);
      const bool upright = wall_like(x, y - 1) && wall_like(x, y + 1);
      double angle = 0;
      // When exactly one pair of neighbours is wall, that pair fixes the direction; when both or
      // neither are, the tile's turn decides.
      if (across != upright) {
        angle = across ? 0 : std::numbers::pi / 2;
      } else {
        // The door tile is drawn across its cell; its turn says which way.
        const int degrees = (2 * found->first.TileRotation) % 180;
        angle = degrees * std::numbers::pi / 180;
      }
      const double c = std::cos(angle), s = std::sin(angle);
      // This half-length makes the bounds end on the cell's border: 0.5 at 0 degrees, about 0.707
      // at 45 degrees, reaching the corners.
      const double half = 0.5 / std::max(std::abs(c), std::abs(s));
      VttPortal portal;
      portal.x = x;
      portal.y = y;
      portal.position = {x - 0.5, y - 0.5};
      portal.bounds[0] = {portal.position.x - half * c, portal.position.y - half * s};
      portal.bounds[1] = {portal.position.x + half * c, portal.position.y + half * s};
      portal.rotation = angle;
      portal.window = found->second == TileRoleKind::Window;
      portal.closed = !portal.window;
      // A window is an open portal plus an object wall over the same span, so it stops movement
      // but not sight.
      if (portal.window) scene.object_walls.push_back({portal.bounds[0], portal.bounds[1]});
      scene.portals.push_back(portal);
    }
  }

  // Opening cells inside the region give no wall parts, which leaves a gap in the outline where
  // each portal stands.
  scene.walls = TraceWalls(level, tileset, roles, region, [&](int x, int y) {
    return in_region(x, y) && opening(x, y).has_value();
  });
  for (WallOutline& outline : scene.walls) {
    // TraceWalls yields region-relative cells from 0; adding the origin puts them in level grid
    // units like the portals and lights.
    for (GridPoint& p : outline) p = {p.x + origin.x, p.y + origin.y};
  }
  return scene;
}

std::string VttJsonWithoutImage(const VttScene& scene, int cell_size) {
  // ordered_json keeps fields in insertion order. dump() without indent ends in the object's '}',
  // which ExportUniversalVtt relies on.
  Json doc;
  doc["format"] = 0.3;
  Json resolution;
  Json origin;
  // The region's top-left corner in 0-based level cells.
  origin["x"] = scene.region.first_column - 1;
  origin["y"] = scene.region.first_row - 1;
  resolution["map_origin"] = origin;
  Json size;
  size["x"] = scene.region.Columns();
  size["y"] = scene.region.Rows();
  resolution["map_size"] = size;
  resolution["pixels_per_grid"] = cell_size;
  doc["resolution"] = resolution;

  // Outlines close on their first point, as importers draw from point to point.
  Json walls = Json::array();
  for (const WallOutline& outline : scene.walls) {
    Json line = Json::array();
    for (const GridPoint& p : outline) line.push_back(PointJson(p));
    if (!outline.empty()) line.push_back(PointJson(outline.front()));
    walls.push_back(std::move(line));
  }
  doc["line_of_sight"] = std::move(walls);
  Json objects = Json::array();
  for (const auto& polyline : scene.object_walls) {
    Json line = Json::array();
    // Object walls are written as they are, without repeating the first point.
    for (const GridPoint& p : polyline) line.push_back(PointJson(p));
    objects.push_back(std::move(line));
  }
  doc["objects_line_of_sight"] = std::move(objects);

  Json portals = Json::array();
  for (const VttPortal& portal : scene.portals) {
    Json entry;
    entry["position"] = PointJson(portal.position);
    entry["bounds"] = Json::array({PointJson(portal.bounds[0]), PointJson(portal.bounds[1])});
    // In radians, rounded like the coordinates.
    entry["rotation"] = Tidy(portal.rotation);
    entry["closed"] = portal.closed;
    entry["freestanding"] = false;
    portals.push_back(std::move(entry));
  }
  doc["portals"] = std::move(portals);

  Json environment;
  environment["baked_lighting"] = false;
  environment["ambient_light"] = "ffffffff";
  doc["environment"] = environment;

  Json lights = Json::array();
  for (const VttLight& light : scene.lights) {
    Json entry;
    entry["position"] = PointJson(light.position);
    entry["range"] = light.range;
    entry["intensity"] = light.intensity;
    entry["color"] = ArgbHex(light.color);
    entry["shadows"] = true;
    lights.push_back(std::move(entry));
  }
  doc["lights"] = std::move(lights);
  return doc.dump();
}

VttScene ExportUniversalVtt(const std::string& file_name, const TMap& level, const Tileset& tileset,
                            const TileRoles& roles, const VttExportOptions& options,
                            const ExportProgress& progress) {
  if (!IsUniversalVttName(file_name)) {
    throw UserError("Cannot export to \"" + file_name +
                    "\": the file name must end in .uvtt or .dd2vtt.");
  }
  const ExportRegion region = options.region;
  const int cell_size = options.cell_size;
  // Refuses a bad region or cell size before any file is made.
  CheckExportRegion(region, cell_size);

  const VttScene scene = BuildVttScene(level, tileset, roles, region);
  std::string head = VttJsonWithoutImage(scene, cell_size);
  // The JSON object always ends in '}'. Removing it lets the open "image" string follow; "\"}"
  // closes both later.
  head.pop_back();  // the closing brace: the picture comes last
  head += ",\"image\":\"";

  const int width = region.Columns() * cell_size;
  const int height = region.Rows() * cell_size;
  // Nothing replaces the target until Commit, after every byte is written.
  AtomicFileWriter file(file_name);
  file.Write(head.data(), head.size());
  // The PNG writer's bytes pass through Base64Sink on their way into the file, so the image is
  // encoded as it is produced.
  Base64Sink base64(file);
  std::unique_ptr<PictureWriter> picture =
      MakePictureWriter(PictureFormat::Png, base64, width, height);

  std::unique_ptr<AtomicFileWriter> overlay_file;
  std::unique_ptr<PictureWriter> overlay;
  std::unique_ptr<OverlayPainter> painter;
  std::vector<std::uint8_t> overlay_band;
  // Rows are packed RGB, three bytes per pixel.
  const std::size_t stride = 3 * static_cast<std::size_t>(width);
  if (!options.walls_overlay.empty()) {
    overlay_file = std::make_unique<AtomicFileWriter>(options.walls_overlay);
    overlay = MakePictureWriter(PictureFormat::Png, *overlay_file, width, height);
    painter = std::make_unique<OverlayPainter>(scene, cell_size);
    // One band is cell_size rows; this buffer is reused for every band.
    overlay_band.resize(stride * static_cast<std::size_t>(cell_size));
  }

  RenderRegionBands(
      level, tileset, region, cell_size, false,
      [&](int band, const std::uint8_t* pixels) {
        for (int r = 0; r < cell_size; ++r)
          picture->WriteRow(pixels + stride * static_cast<std::size_t>(r));
        if (!overlay) return;
        // Painting on a copy leaves the renderer's pixels as they are, since those may not be
        // changed.
        std::copy(pixels, pixels + overlay_band.size(), overlay_band.begin());
        painter->Paint(band, overlay_band.data(), width);
        for (int r = 0; r < cell_size; ++r)
          overlay->WriteRow(overlay_band.data() + stride * static_cast<std::size_t>(r));
      },
      progress);
  // The order is required: the PNG's last bytes must reach Base64Sink before it pads and flushes,
  // and the closing quote must come after all of it.
  picture->Finish();
  base64.Finish();
  file.Write("\"}", 2);
  if (overlay) {
    overlay->Finish();
    // The overlay file is committed before the .uvtt file.
    overlay_file->Commit();
  }
  file.Commit();
  return scene;
}

}  // namespace qm
