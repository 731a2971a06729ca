// qmtool print end to end: the PDF it writes, read back with poppler's pdfinfo and
// rasterised with pdftoppm. qmtool prints only when built with the editor, whose
// page canvas it paints with, so these run with the window tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "document/map_document.h"
#include "document/map_file.h"
#include "testing/qmtool_runner.h"
#include "testing/temp_dir.h"
#include "tiles/png_image.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Runs the command through the shell with popen and returns all it writes to stdout, or an empty
// string if popen fails.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// The value after "Name:" in pdfinfo's report.
std::string InfoField(const std::string& info, const std::string& name) {
  // Returns "" when the field is absent; otherwise it skips the spaces after the colon and returns
  // the rest of that line.
  const std::size_t at = info.find(name + ":");
  if (at == std::string::npos) return "";
  const std::size_t start = info.find_first_not_of(' ', at + name.size() + 1);
  return info.substr(start, info.find('\n', start) - start);
}

class QmtoolPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(fs::path(QM_BIN_DIR) / "Tilesets" / "default.qts")) {
      GTEST_SKIP() << "no default tileset in " << QM_BIN_DIR;
    }
    // command -v prints a path for each command it finds, so empty output means neither was found.
    if (Output("command -v pdfinfo pdftoppm").empty()) {
      GTEST_SKIP() << "pdfinfo and pdftoppm (poppler-utils) are not installed";
    }
    // A blank level but for cell (1, 1), so the grid shows on white paper.
    MapDocument document;
    document.Level(0).SetSlot(1, 1, 0, {1, 0, 0});
    SaveMapFile(document, Map(), 32);
  }
  std::string Map() const { return dir_.File("keep.map"); }
  testing::ToolRun Print(const std::string& out, const std::string& options) const {
    return testing::Qmtool("print " + Map() + " " + dir_.File(out) + " " + options, dir_);
  }
  std::string Info(const std::string& pdf) const {
    return Output("pdfinfo " + dir_.File(pdf) + " 2>&1");
  }

  testing::TempDir dir_;
};

TEST_F(QmtoolPrintTest, PageCountAndPaperOfThePrint) {
  struct Case {
    const char* options;
    const char* pages;
    const char* size;
  } cases[] = {
      // 1.00" cells on Letter: 7 x 9 a page, 11 pages across and 8 down.
      {"--scale 1.00 --grid hexes --dpi 100", "88", "612 x 792 pts (letter)"},
      {"", "1", "612 x 792 pts (letter)"},
      {"--scale 0.50 --paper a4 --landscape --no-title --dpi 150", "24", "842 x 595 pts (A4)"},
      {"--scale 1.50 --region 3,3,12,12 --margins 1.50,1.50,1.50,1.50 --paper legal --dpi 72", "8",
       "612 x 1008 pts"},
  };
  // A4 landscape at 0.50" with no title: 10.69" by 7.27" hold 21 x 14 cells, so 4 x 6 = 24 pages.
  // Legal at 1.50" with 1.50" margins: 3 x 7 cells a page, so the 10 x 10 region takes 4 x 2 = 8
  // pages.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const testing::ToolRun run = Print("print.pdf", c.options);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string info = Info("print.pdf");
    EXPECT_EQ(InfoField(info, "Pages"), c.pages) << info;
    EXPECT_EQ(InfoField(info, "Page size"), c.size) << info;
    EXPECT_EQ(InfoField(info, "Title"), "Map") << info;
  }
}

TEST_F(QmtoolPrintTest, FirstPageShowsTitleCellsAndGridWhereTheLayoutPutsThem) {
  // 100 pixels an inch: margins at 50, the title band 50..75, 1.00" cells from
  // (50, 75), 7 across and 9 down.
  const testing::ToolRun run = Print("squares.pdf", "--scale 1.00 --grid aligned --dpi 100");
  ASSERT_EQ(run.status, 0) << run.err;
  // qmtool's stdout reports the page count.
  EXPECT_NE(run.out.find("88 pages"), std::string::npos) << run.out;
  Output("pdftoppm -r 100 -f 1 -l 1 -png " + dir_.File("squares.pdf") + " " + dir_.File("page"));
  const PngImage page = PngImage::LoadFile(dir_.File("page-01.png"));
  // Letter at 100 dpi is 850 x 1100 pixels.
  ASSERT_EQ(page.Width(), 850);
  ASSERT_EQ(page.Height(), 1100);
  // Returns the lowest grey level over an inclusive rectangle: the single byte for grey pages, or
  // the mean of the three bytes for RGB.
  auto darkest = [&](int x0, int y0, int x1, int y1) {
    int least = 255;
    for (int y = y0; y <= y1; ++y) {
      const std::uint8_t* row = page.Row(y);
      for (int x = x0; x <= x1; ++x) {
        const int bytes = page.ColorBytesPerPixel();
        int grey = row[bytes * x];
        if (bytes == 3) grey = (row[3 * x] + row[3 * x + 1] + row[3 * x + 2]) / 3;
        least = std::min(least, grey);
      }
    }
    return least;
  };
  EXPECT_LT(darkest(60, 50, 400, 74), 100) << "the title";
  EXPECT_EQ(darkest(0, 0, 849, 45), 255) << "above the top margin";
  EXPECT_EQ(darkest(0, 50, 58, 72), 255) << "left of the title's indent";
  // Seven columns give eight lines at 50 + 100k, each checked within one pixel on row 300.
  for (int k = 0; k <= 7; ++k) {
    EXPECT_LT(darkest(49 + 100 * k, 300, 51 + 100 * k, 300), 128) << "column line " << k;
  }
  // Nine rows give ten lines at 75 + 100k.
  for (int k = 0; k <= 9; ++k) {
    EXPECT_LT(darkest(300, 74 + 100 * k, 300, 76 + 100 * k), 128) << "row line " << k;
  }
  // Cell (2, 2) covers 150..250 x 175..275; the sample keeps 5 pixels clear of its lines.
  EXPECT_EQ(darkest(155, 180, 245, 270), 255) << "an empty cell";
  EXPECT_LT(darkest(55, 80, 145, 170), 250) << "cell (1, 1) holds a tile";
  // The cells end at 50 + 700 = 750 across and 75 + 900 = 975 down.
  EXPECT_EQ(darkest(752, 80, 849, 1099), 255) << "right of the cells";
  EXPECT_EQ(darkest(0, 976, 849, 1099), 255) << "below the cells";
}

TEST_F(QmtoolPrintTest, BadOptionsWriteNothing) {
  struct Case {
    const char* options;
    const char* message;
  } cases[] = {
      {"--scale 2.00", "--scale takes"},
      {"--margins 0.50,0.50,0.50", "--margins must be four"},
      {"--margins 0.50,0.50,0.50,0.75", "--margins takes"},
      {"--grid triangles", "--grid takes"},
      {"--paper tabloid", "--paper takes"},
      {"--region 5,5,80,6", "--region must"},
      {"--dpi 10", "dpi"},
      {"--level 3", "level"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const testing::ToolRun run = Print("bad.pdf", c.options);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // A failed option must leave no PDF behind.
    EXPECT_FALSE(fs::exists(dir_.File("bad.pdf")));
  }
}

}  // namespace
}  // namespace qm
