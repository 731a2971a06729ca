// qmtool print: a level, or a region of it, printed to a PDF file with the editor's
// page layout, title and grids. The pages are painted by the editor's own page
// canvas into Qt's PDF writer on the offscreen platform, so the file is the one
// File, Print makes on a PDF printer, and no display is needed.
#include <QGuiApplication>
#include <QIODevice>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "common/errors.h"
#include "common/file_io.h"
#include "document/map_file.h"
#include "output/print_layout.h"
#include "output/print_page.h"
#include "output/print_painter.h"
#include "tiles/tileset.h"

namespace qm::cli {
namespace {

constexpr const char* kUsage =
    "print MAP OUT.pdf [--level N] [--region C0,R0,C1,R1] "
    "[--scale fit|0.25|0.50|0.75|1.00|1.25|1.50] [--margins L,T,R,B] [--no-title] "
    "[--grid none|aligned|offset|crosshair|hexes|overlay] [--paper letter|a4|legal|a3] "
    "[--landscape] [--dpi N] [--tileset NAME]";

// Comma-separated fields of an option's value.
std::vector<std::string> Fields(const std::string& text) {
  // Splits on every comma and keeps empty fields: "1,,2" gives three fields, and "" gives one
  // empty field. The last substr uses npos as its length and so runs to the end.
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    fields.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

// "1", "0.5", "1.25": hundredths of an inch; nothing for anything else.
std::optional<int> Hundredths(const std::string& text) {
  // At most six characters keeps whole within int after the multiplication by 100. A single
  // fractional digit counts as tenths, so "0.5" is 50, while ".5", "1." and "1.234" are refused.
  int whole = 0;
  int fraction = 0;
  std::size_t i = 0;
  if (text.empty() || text.size() > 6) return std::nullopt;
  for (; i < text.size() && text[i] != '.'; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    whole = whole * 10 + (text[i] - '0');
  }
  if (i == 0) return std::nullopt;
  if (i < text.size()) {
    const std::string digits = text.substr(i + 1);
    if (digits.empty() || digits.size() > 2) return std::nullopt;
    for (const char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
    }
    fraction = std::stoi(digits) * (digits.size() == 1 ? 10 : 1);
  }
  return whole * 100 + fraction;
}

// The entry of a list whose inches `text` names.
int EntryFor(const std::string& option, const std::string& text, int first, int count,
             int (*hundredths)(int)) {
  // Compares exact hundredths with each entry from first to count - 1 through the table function
  // passed in; the first equal entry wins.
  if (const auto value = Hundredths(text)) {
    for (int entry = first; entry < count; ++entry) {
      if (hundredths(entry) == *value) return entry;
    }
  }
  // With no match, every valid value is listed with two decimals: 125 becomes "1.25", and 50
  // becomes "0.50".
  std::string choices;
  for (int entry = first; entry < count; ++entry) {
    const int h = hundredths(entry);
    choices += (entry > first ? ", " : "") + std::to_string(h / 100) + "." +
               (h % 100 < 10 ? "0" : "") + std::to_string(h % 100);
  }
  throw CliError{"--" + option + " takes " + choices + " (inches), not \"" + text + "\""};
}

int ScaleEntry(const std::string& text) {
  // Entry 0 is fit; numeric scales are searched from entry 1.
  if (text == "fit") return 0;
  return EntryFor("scale", text, 1, kScaleEntryCount, ScaleHundredths);
}

GridStyle GridFor(const std::string& text) {
  // The names follow GridStyle's order, because the matching index is cast to the enum.
  const char* const names[kGridStyleCount] = {"none",      "aligned", "offset",
                                              "crosshair", "hexes",   "overlay"};
  for (int i = 0; i < kGridStyleCount; ++i) {
    if (text == names[i]) return static_cast<GridStyle>(i);
  }
  throw CliError{"--grid takes none, aligned, offset, crosshair, hexes or overlay"};
}

QPageSize PaperFor(const std::string& text) {
  if (text == "letter") return QPageSize(QPageSize::Letter);
  if (text == "a4") return QPageSize(QPageSize::A4);
  if (text == "legal") return QPageSize(QPageSize::Legal);
  if (text == "a3") return QPageSize(QPageSize::A3);
  throw CliError{"--paper takes letter, a4, legal or a3"};
}

ExportRegion RegionFor(const std::string& text) {
  const std::vector<std::string> fields = Fields(text);
  int values[4] = {};
  bool numbers = fields.size() == 4;
  // Each field must be one to three plain digits, so signs and spaces are refused before
  // std::stoi, which then cannot throw.
  for (std::size_t i = 0; numbers && i < 4; ++i) {
    const std::string& field = fields[i];
    numbers = !field.empty() && field.size() <= 3 &&
              field.find_first_not_of("0123456789") == std::string::npos;
    if (numbers) values[i] = std::stoi(field);
  }
  const ExportRegion region{values[0], values[1], values[2], values[3]};
  const bool inside = numbers && region.first_column >= 1 && region.first_row >= 1 &&
                      region.last_column <= MapSize && region.last_row <= MapSize &&
                      region.first_column <= region.last_column &&
                      region.first_row <= region.last_row;
  if (!inside) {
    throw CliError{"--region must be four numbers C0,R0,C1,R1 from 1 to " +
                   std::to_string(MapSize) + " with C0 <= C1 and R0 <= R1"};
  }
  return region;
}

// The PDF goes through the atomic writer: the target is replaced only once the
// whole file is on disk.
class AtomicFileDevice : public QIODevice {
 public:
  // Opens write-only at construction so QPdfWriter receives a device that is already open.
  explicit AtomicFileDevice(const std::string& path) : writer_(path) { open(WriteOnly); }
  void Commit() { writer_.Commit(); }

 protected:
  // Reading is refused with -1.
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    // Each chunk goes straight to the atomic writer, and the full size is reported as written.
    writer_.Write(data, static_cast<std::size_t>(size));
    return size;
  }

 private:
  AtomicFileWriter writer_;
};

// Qt needs an application object for fonts and the PDF writer; qmtool never shows
// a window, so it always takes the offscreen platform.
class OffscreenApplication {
 public:
  OffscreenApplication() {
    // Reuses an existing application. The platform variable is set only when this object creates
    // the application, since Qt reads it at construction.
    if (!QGuiApplication::instance()) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
      app_.emplace(argc_, argv_);
    }
  }

 private:
  // QGuiApplication needs argc and argv to stay valid while it lives, so they are members declared
  // before app_ and destroyed after it.
  int argc_ = 1;
  char name_[7] = "qmtool";
  char* argv_[2] = {name_, nullptr};
  std::optional<QGuiApplication> app_;
};

}  // namespace

// Parses and checks every setting first, then loads the map and tileset, computes the page layout,
// and only then starts the PDF. Pages are drawn one by one; the painter ends, the device closes,
// and Commit comes last.
int RunPrint(const std::vector<std::string>& raw) {
  Arguments args(raw, {"level", "region", "scale", "margins", "grid", "paper", "dpi", "tileset"},
                 {"no-title", "landscape"});
  args.ExpectPositional(2, kUsage);
  const std::string& map_path = args.Positional()[0];
  const std::string& out = args.Positional()[1];

  PrintSettings settings;
  settings.title = !args.Flag("no-title");
  // Scale defaults to fit, grid to none, paper to letter, and resolution to 300 dpi within 72 to
  // 1200.
  settings.scale = ScaleEntry(args.Value("scale").value_or("fit"));
  settings.grid = GridFor(args.Value("grid").value_or("none"));
  if (const auto margins = args.Value("margins")) {
    const std::vector<std::string> fields = Fields(*margins);
    if (fields.size() != 4) throw CliError{"--margins must be four values L,T,R,B (inches)"};
    settings.left_margin = EntryFor("margins", fields[0], 0, kMarginEntryCount, MarginHundredths);
    settings.top_margin = EntryFor("margins", fields[1], 0, kMarginEntryCount, MarginHundredths);
    settings.right_margin = EntryFor("margins", fields[2], 0, kMarginEntryCount, MarginHundredths);
    settings.bottom_margin = EntryFor("margins", fields[3], 0, kMarginEntryCount, MarginHundredths);
  }
  ExportRegion area = kWholeLevel;
  if (const auto region = args.Value("region")) {
    area = RegionFor(*region);
    // Only a given --region turns selection on; otherwise the whole level is printed.
    settings.selection = true;
  }
  const QPageSize paper = PaperFor(args.Value("paper").value_or("letter"));
  const int dpi = static_cast<int>(args.IntValue("dpi", 300, 72, 1200));

  const LoadedMap map = LoadMapFile(map_path, NewMapHeader(32));
  const int level_count = static_cast<int>(map.levels.size());
  const int level = static_cast<int>(args.IntValue("level", 0, 0, level_count - 1));

  const std::string tileset_name = args.Value("tileset").value_or("default.qts");
  const std::string program_directory = ProgramDirectory();
  Tileset tileset;
  TerminalDialogs dialogs;
  // Here tilesets are looked up under the program directory alone, and the not-found message names
  // its Tilesets folder.
  if (!LoadTileset(tileset, tileset_name, program_directory, dialogs)) {
    if (dialogs.LastError()) return 1;  // already on stderr
    throw CliError{"tileset \"" + FileNameOf(tileset_name) + "\" not found in " +
                   JoinPath(program_directory, "Tilesets")};
  }

  // Constructed only after every argument and input has been checked, and before any Qt paint
  // object.
  OffscreenApplication application;
  // file is declared before writer so that the writer is destroyed first.
  AtomicFileDevice file(out);
  QPdfWriter writer(&file);
  writer.setResolution(dpi);
  // The page itself has zero margins; the --margins choices reach ComputePageLayout through
  // settings.
  writer.setPageLayout(
      QPageLayout(paper, args.Flag("landscape") ? QPageLayout::Landscape : QPageLayout::Portrait,
                  QMarginsF(0, 0, 0, 0)));
  writer.setTitle("Map");
  writer.setCreator("Quillmarch");

  // The layout is known before a page is drawn: a print that fits no cell stops
  // here with its reason, and the target file is left as it was.
  const PageLayout layout = ComputePageLayout(PaperOf(writer), settings, area);
  QPainter painter;
  // A failure here throws before any page is drawn.
  if (!painter.begin(&writer)) throw CliError{"cannot start the PDF writer for " + out};
  PainterPageCanvas canvas(painter, PaperOf(writer));
  const PrintSource source{map.levels[static_cast<std::size_t>(level)].get(), &tileset, map_path};
  RenderCache cache;
  for (int page = 1; page <= layout.PageCount(); ++page) {
    // newPage is called only between pages, so page 1 uses the page the writer starts with.
    if (page > 1) writer.newPage();
    // One RenderCache serves every page of the run.
    DrawPrintPage(canvas, layout, settings, source, page, 0, &cache);
  }
  // The painter ends before the device closes, and Commit comes after both.
  painter.end();
  file.close();
  file.Commit();
  std::cout << "wrote " << out << " (" << layout.PageCount() << " pages, " << layout.pages_across
            << " across and " << layout.pages_down << " down, " << layout.cells_across << " x "
            << layout.cells_down << " cells of " << layout.cell_width << " x " << layout.cell_height
            << " pixels a page)\n";
  return 0;
}

}  // namespace qm::cli
