/*
 * Turns tile roles into text and back, and stores them in or reads them from a tEXt chunk of a PNG
 * datastream. Text passes through ParseTileRoleText, which splits it into words, to ParseTileRole,
 * whose checks throw UserError; FormatTileRole writes text that parses back to the same role.
 * WithTileRole and TileRoleText both walk the chunk list with WalkChunks and pick out the role
 * chunk by its keyword with IsRoleChunk. ReadTileRoles reads each loaded tile's text and gives
 * none to a tile whose text fails.
 */
#include "tiles/tile_roles.h"

#include <zlib.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "common/errors.h"
#include "tiles/tileset.h"

namespace qm {
namespace {

// The eight bytes every PNG datastream starts with; WalkChunks refuses anything else.
constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// The whole word must be a finite number from low to high inclusive. from_chars takes no leading
// spaces, and the end check refuses trailing text such as "6x"; `what` names the value in the
// error.
double ParseNumber(const std::string& word, double low, double high, const char* what) {
  double value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(value) ||
      value < low || value > high) {
    std::ostringstream message;
    message << "The " << what << " of a light must be a number from " << low << " to " << high
            << ", not \"" << word << "\".";
    throw UserError(message.str());
  }
  return value;
}

std::uint32_t ParseColor(const std::string& word) {
  std::uint32_t value = 0;
  // Only hex digits pass, so no sign or prefix gets through; an empty word passes here but fails
  // the length check.
  const bool hex_only = word.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, 16);
  if (!hex_only || (word.size() != 6 && word.size() != 8) || ec != std::errc() ||
      end != word.data() + word.size()) {
    throw UserError("The colour of a light must be 6 hex digits (RRGGBB) or 8 (AARRGGBB), not \"" +
                    word + "\".");
  }
  // Six digits get full opacity, so "ffb040" becomes 0xffffb040; eight digits are kept as given,
  // so "80ffb040" keeps alpha 0x80.
  return word.size() == 6 ? 0xff000000u | value : value;
}

// The shortest text that reads back as the same number.
std::string Number(double value) {
  char text[32];
  // std::to_chars without a format gives the shortest round-tripping form, so 6 prints as "6" and
  // 0.5 as "0.5".
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? std::string(text, end) : std::string("0");
}

// PNG stores chunk lengths big-endian: the bytes 00 00 00 0d read as 13.
std::uint32_t Get32(const std::uint8_t* at) {
  return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) |
         at[3];
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The chunks of a datastream: each one's offset, its type and its data size.
struct Chunk {
  std::size_t offset;
  // Four type letters and a terminating zero, so strcmp can compare types; the zero comes from the
  // value-initialised Chunk in WalkChunks.
  char type[5];
  std::size_t size;
  // Four length bytes, four type bytes, the data and a four-byte CRC: a 13-byte chunk at offset 8
  // ends at 33.
  std::size_t End() const { return offset + 12 + size; }
};

std::vector<Chunk> WalkChunks(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) {
    throw UserError("The tile image is not a PNG datastream.");
  }
  std::vector<Chunk> chunks;
  std::size_t at = 8;
  for (;;) {
    // Every chunk needs at least its 12 framing bytes.
    if (bytes.size() - at < 12) throw UserError("The tile image's PNG datastream is cut short.");
    Chunk chunk{};
    chunk.offset = at;
    chunk.size = Get32(bytes.data() + at);
    std::memcpy(chunk.type, bytes.data() + at + 4, 4);
    // The length is compared against the bytes left instead of being added to the offset, so a
    // huge length cannot wrap the sum.
    if (chunk.size > bytes.size() - at - 12) {
      throw UserError("The tile image's PNG datastream is cut short.");
    }
    chunks.push_back(chunk);
    at = chunk.End();
    // IEND closes the list, and nothing after it is walked.
    if (std::strcmp(chunk.type, "IEND") == 0) return chunks;
  }
}

// The text of a tEXt chunk if its keyword is ours.
bool IsRoleChunk(std::span<const std::uint8_t> bytes, const Chunk& chunk, std::string* text) {
  if (std::strcmp(chunk.type, "tEXt") != 0) return false;
  const std::size_t keyword = std::strlen(kTileRoleKeyword);
  // The data starts after the 8 length and type bytes. It must begin with the keyword and its zero
  // separator, and the rest, possibly empty, is the text.
  const std::uint8_t* data = bytes.data() + chunk.offset + 8;
  if (chunk.size < keyword + 1 || std::memcmp(data, kTileRoleKeyword, keyword) != 0 ||
      data[keyword] != 0) {
    return false;
  }
  // text may be null when the caller only needs to know that the chunk is ours.
  if (text)
    text->assign(reinterpret_cast<const char*>(data) + keyword + 1, chunk.size - keyword - 1);
  return true;
}

}  // namespace

std::string FormatTileRole(const TileRole& role) {
  switch (role.kind) {
    case TileRoleKind::None:
      return "none";
    case TileRoleKind::Wall:
      return "wall";
    case TileRoleKind::Door:
      return "door";
    case TileRoleKind::Window:
      return "window";
    case TileRoleKind::Light: {
      std::string text = "light " + Number(role.range) + " ";
      const std::string argb = ArgbHex(role.color);
      // Opaque colours take the short six-digit form and the default intensity 1 is left out, so
      // 0xffffb040 at range 6 gives "light 6 ffb040", which parses back to the same role.
      text += (role.color >> 24) == 0xff ? argb.substr(2) : argb;
      if (role.intensity != 1) text += " " + Number(role.intensity);
      return text;
    }
  }
  // Reached only for a kind value outside the enumerators.
  return "none";
}

TileRole ParseTileRole(const std::vector<std::string>& words) {
  if (words.empty()) throw UserError("A tile role is missing: wall, door, window, light or none.");
  const std::string& name = words[0];
  // allowed counts the role name itself. no_more(4) for a light admits name, range, colour and
  // intensity, and a fifth word is named in the error as following "at most 3 values".
  auto no_more = [&](std::size_t allowed) {
    if (words.size() > allowed) {
      throw UserError("The role \"" + name + "\" takes " +
                      (allowed == 1 ? std::string("no values")
                                    : "at most " + std::to_string(allowed - 1) + " values") +
                      ", but \"" + words[allowed] + "\" follows it.");
    }
  };
  TileRole role;
  if (name == "none") {
    no_more(1);
  } else if (name == "wall") {
    no_more(1);
    role.kind = TileRoleKind::Wall;
  } else if (name == "door") {
    no_more(1);
    role.kind = TileRoleKind::Door;
  } else if (name == "window") {
    no_more(1);
    role.kind = TileRoleKind::Window;
  } else if (name == "light") {
    // Checked before no_more, so a light that is too short gets the message naming its required
    // values.
    if (words.size() < 3) {
      throw UserError("A light needs its range in cells and its colour: light RANGE RRGGBB.");
    }
    no_more(4);
    role.kind = TileRoleKind::Light;
    role.range = ParseNumber(words[1], 0, kMaxLightRange, "range");
    role.color = ParseColor(words[2]);
    // Intensity is optional; without a fourth word it stays 1 from TileRole.
    if (words.size() == 4) role.intensity = ParseNumber(words[3], 0, 1, "intensity");
  } else {
    throw UserError("Unknown tile role \"" + name + "\": wall, door, window, light or none.");
  }
  return role;
}

TileRole ParseTileRoleText(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    // Runs of whitespace give no empty words, so " light  6 ffb040 " yields three words.
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  // The last word has no separator after it.
  if (!word.empty()) words.push_back(std::move(word));
  return ParseTileRole(words);
}

std::string ArgbHex(std::uint32_t argb) {
  char text[9];
  // Zero-padded and lower-case, so 0xffb040 prints as "00ffb040"; nine bytes hold the eight digits
  // and the terminating zero.
  std::snprintf(text, sizeof text, "%08x", argb);
  return text;
}

const TileRole& TileRoles::Of(int tile) const {
  // A shared none role, so a tile out of range still gets a reference that outlives the call.
  static const TileRole kNone;
  if (tile < 0 || tile >= Count()) return kNone;
  return roles_[static_cast<std::size_t>(tile)];
}

void TileRoles::Set(int tile, const TileRole& role) {
  // Negative tiles are ignored. A tile past the end grows the list, and the new slots take the
  // default none role.
  if (tile < 0) return;
  if (tile >= Count()) roles_.resize(static_cast<std::size_t>(tile) + 1);
  roles_[static_cast<std::size_t>(tile)] = role;
}

bool TileRoles::Any() const {
  for (const TileRole& role : roles_) {
    if (role.kind != TileRoleKind::None) return true;
  }
  return false;
}

TileRoles ReadTileRoles(const Tileset& tileset, std::vector<std::string>* problems) {
  // Sized to the tile count, so every tile has a slot even when its text is missing or unreadable.
  TileRoles roles(tileset.TileCount());
  for (int t = 0; t < tileset.TileCount(); ++t) {
    const std::string text = tileset.Image(t).Text(kTileRoleKeyword);
    // A tile without text keeps none.
    if (text.empty()) continue;
    try {
      roles.Set(t, ParseTileRoleText(text));
    } catch (const UserError& error) {
      if (problems) {
        problems->push_back("tile " + std::to_string(t) + ": its role \"" + text +
                            "\" cannot be read, so it has none: " + error.what());
      }
    }
  }
  return roles;
}

std::vector<std::uint8_t> WithTileRole(std::span<const std::uint8_t> datastream,
                                       const TileRole& role) {
  const std::vector<Chunk> chunks = WalkChunks(datastream);
  // The signature is copied first; each kept chunk is then copied whole with its own CRC.
  std::vector<std::uint8_t> out(datastream.begin(), datastream.begin() + 8);
  for (const Chunk& chunk : chunks) {
    // Every existing role chunk is dropped, not just the first, so the output holds at most one.
    if (IsRoleChunk(datastream, chunk, nullptr)) continue;
    // For none nothing is inserted, which leaves the datastream without a role chunk.
    if (std::strcmp(chunk.type, "IEND") == 0 && role.kind != TileRoleKind::None) {
      // tEXt data is the keyword, a zero byte, then the role text.
      std::vector<std::uint8_t> data(kTileRoleKeyword,
                                     kTileRoleKeyword + std::strlen(kTileRoleKeyword));
      data.push_back(0);
      const std::string text = FormatTileRole(role);
      data.insert(data.end(), text.begin(), text.end());
      Put32(out, static_cast<std::uint32_t>(data.size()));
      const std::size_t type_at = out.size();
      out.insert(out.end(), {'t', 'E', 'X', 't'});
      out.insert(out.end(), data.begin(), data.end());
      // The CRC covers the type and the data but not the length, starting from zlib's initial
      // value 0.
      Put32(out, static_cast<std::uint32_t>(
                     crc32(0, out.data() + type_at, static_cast<uInt>(out.size() - type_at))));
    }
    out.insert(out.end(), datastream.begin() + static_cast<std::ptrdiff_t>(chunk.offset),
               datastream.begin() + static_cast<std::ptrdiff_t>(chunk.End()));
  }
  return out;
}

std::string TileRoleText(std::span<const std::uint8_t> datastream) {
  std::string text;
  for (const Chunk& chunk : WalkChunks(datastream)) {
    // The first role chunk decides; WithTileRole leaves only one.
    if (IsRoleChunk(datastream, chunk, &text)) return text;
  }
  return {};
}

}  // namespace qm
