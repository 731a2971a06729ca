// Printing in the editor: "Print Properties" through its widgets, the Print
// command with its preview, and every grid style painted on a picture of a page.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPageRanges>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTest>

#include "output/print_commands.h"
#include "output/print_painter.h"
#include "output/printoptions.h"
#include "render/render_support.h"
#include "testing/document_fakes.h"
#include "testing/modal_dialog.h"
#include "testing/temp_dir.h"

namespace qm {
namespace {

using test::AddTile;
using test::SolidTile;

// Collects every item's text in order, so a whole combo list compares in one EXPECT_EQ and any
// missing, extra or reordered entry shows in the failure message.
QStringList Entries(const QComboBox* combo) {
  QStringList entries;
  for (int i = 0; i < combo->count(); ++i) entries << combo->itemText(i);
  return entries;
}

// Checks the dialog as it is built, before any input: window, fonts, each combo's items, start
// index and place, the labels, check box, radio group and buttons, and the PrintSettings those
// starting controls produce.
TEST(PrintOptionsDialog, EveryControlStartsAsTheFormSays) {
  TPrintOptions dialog;
  EXPECT_EQ(dialog.windowTitle(), "Print Properties");
  EXPECT_EQ(dialog.size(), QSize(225, 269));
  EXPECT_TRUE(dialog.windowFlags() & Qt::Tool);
  EXPECT_TRUE(dialog.font().bold());
  EXPECT_EQ(dialog.font().pointSize(), 8);

  // All four margin combos share this list, so margin index 1 is 0.50" and index 3 is 1.50", as
  // the later tests use them.
  const QStringList margins = {"0.25\"", "0.50\"", "1.00\"", "1.50\""};
  struct Case {
    QComboBox* combo;
    QStringList entries;
    int initial;
    QPoint at;
    int width;
  } cases[] = {
      {dialog.ScaleCombo(),
       {"Fit To Page", "0.25\"", "0.50\"", "0.75\"", "1.00\"", "1.25\"", "1.50\""},
       0,
       {8, 32},
       97},
      {dialog.LeftMarginCombo(), margins, 1, {8, 104}, 97},
      {dialog.TopMarginCombo(), margins, 1, {120, 104}, 97},
      {dialog.RightMarginCombo(), margins, 1, {8, 144}, 97},
      {dialog.BottomMarginCombo(), margins, 1, {120, 144}, 97},
      {dialog.GridStyleCombo(),
       {"None", "Aligned Squares", "Offset Squares", "Crosshair Squares", "Aligned Hexes",
        "Hex Overlay"},
       0,
       {8, 184},
       209},
  };
  // SCOPED_TRACE tags each failure with the combo's object name, so it is clear which of the six
  // combos went wrong.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.combo->objectName().toStdString());
    EXPECT_EQ(Entries(c.combo), c.entries);
    EXPECT_EQ(c.combo->currentIndex(), c.initial);
    EXPECT_FALSE(c.combo->isEditable());  // drop-down lists
    EXPECT_EQ(c.combo->pos(), c.at);
    EXPECT_EQ(c.combo->width(), c.width);
  }
  // Labels have no accessors, so each is found by its text among all QLabel children; the text
  // must occur at least once, and every label carrying it must sit at the given point.
  for (const auto& [text, at] :
       std::vector<std::pair<QString, QPoint>>{{"Scale", {8, 16}},
                                               {"Left Margin", {8, 88}},
                                               {"Top Margin", {120, 88}},
                                               {"Right Margin", {8, 128}},
                                               {"Bottom Margin", {120, 128}},
                                               {"Grid Style", {8, 168}}}) {
    bool found = false;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
      if (label->text() == text) {
        found = true;
        EXPECT_EQ(label->pos(), at) << text.toStdString();
      }
    }
    EXPECT_TRUE(found) << text.toStdString();
  }

  EXPECT_EQ(dialog.TitleCB()->text(), "Print Title");
  EXPECT_TRUE(dialog.TitleCB()->isChecked());
  EXPECT_EQ(dialog.TitleCB()->pos(), QPoint(8, 64));
  EXPECT_EQ(dialog.RadioGroup1()->title(), "Print Area");
  EXPECT_EQ(dialog.RadioGroup1()->geometry(), QRect(120, 16, 97, 65));
  EXPECT_EQ(dialog.MapRB()->text(), "Map");
  EXPECT_TRUE(dialog.MapRB()->isChecked());
  // The radio buttons are children of the group box, so their corners are mapped into dialog
  // coordinates before comparing.
  EXPECT_EQ(dialog.MapRB()->mapTo(&dialog, QPoint(0, 0)), QPoint(133, 33));
  EXPECT_EQ(dialog.SelectedRB()->text(), "Selection");
  EXPECT_FALSE(dialog.SelectedRB()->isChecked());
  EXPECT_EQ(dialog.SelectedRB()->mapTo(&dialog, QPoint(0, 0)), QPoint(133, 57));
  EXPECT_EQ(dialog.OkButton()->text(), "Ok");
  EXPECT_EQ(dialog.OkButton()->geometry(), QRect(27, 224, 75, 25));
  EXPECT_EQ(dialog.CancelButton()->text(), "Cancel");
  EXPECT_EQ(dialog.CancelButton()->geometry(), QRect(123, 224, 75, 25));

  // Scale index 0 is "Fit To Page" and margin index 1 is 0.50", so a fresh dialog prints the level
  // fitted to one page, with half-inch margins, a title and no grid.
  const PrintSettings start = dialog.Settings();
  EXPECT_EQ(start.scale, 0);
  EXPECT_TRUE(start.title);
  EXPECT_FALSE(start.selection);
  EXPECT_EQ(start.grid, GridStyle::None);
  EXPECT_EQ(start.left_margin, 1);
  EXPECT_EQ(start.bottom_margin, 1);
}

// Settings is read back after the dialog closes: once after OK, then again after Cancel.
TEST(PrintOptionsDialog, SettingsFollowTheControls) {
  TPrintOptions dialog;
  {
    // The lambda answers the TPrintOptions modal that exec() below opens, and the OK click ends
    // that exec; the hook object sits in its own block, so it lives only for this one exec.
    auto ok = testing::OnNextModal<TPrintOptions>([](TPrintOptions* d) {
      // Index 4 is 1.00" cells; clicking the checked title box clears it, and clicking Selection
      // takes the radio off Map.
      d->ScaleCombo()->setCurrentIndex(4);
      QTest::mouseClick(d->TitleCB(), Qt::LeftButton);
      QTest::mouseClick(d->SelectedRB(), Qt::LeftButton);
      d->LeftMarginCombo()->setCurrentIndex(0);
      d->TopMarginCombo()->setCurrentIndex(2);
      d->RightMarginCombo()->setCurrentIndex(3);
      d->BottomMarginCombo()->setCurrentIndex(0);
      // Index 5 is "Hex Overlay", the last grid style.
      d->GridStyleCombo()->setCurrentIndex(5);
      QTest::mouseClick(d->OkButton(), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
  }
  const PrintSettings settings = dialog.Settings();
  EXPECT_EQ(settings.scale, 4);
  EXPECT_FALSE(settings.title);
  EXPECT_TRUE(settings.selection);
  EXPECT_FALSE(dialog.MapRB()->isChecked());  // one of the two
  EXPECT_EQ(settings.left_margin, 0);
  EXPECT_EQ(settings.top_margin, 2);
  EXPECT_EQ(settings.right_margin, 3);
  EXPECT_EQ(settings.bottom_margin, 0);
  EXPECT_EQ(settings.grid, GridStyle::HexOverlay);

  // Cancel closes it with its result; the settings stay for the next print.
  {
    auto cancel = testing::OnNextModal<TPrintOptions>([](TPrintOptions* d) {
      // Aligned Squares is picked before Cancel, and the check below expects it to remain. Cancel
      // does not roll the controls back, and scale 4 from the OK run is still there.
      d->GridStyleCombo()->setCurrentIndex(1);
      QTest::mouseClick(d->CancelButton(), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
  }
  EXPECT_EQ(dialog.Settings().grid, GridStyle::AlignedSquares);
  EXPECT_EQ(dialog.Settings().scale, 4);
}

// The Print command over a document whose one level has a dark cell at (1, 1).
class PrintCommandTest : public ::testing::Test {
 protected:
  // The fixture builds a one-level document and a two-tile tileset: tile 0 is a 1 x 1 blank, tile
  // 1 an 8 x 8 square of (40, 40, 40), placed in cell (1, 1) of layer 0. The selection lambda
  // captures this, so it returns whatever selection_ holds at the time it is called.
  PrintCommandTest()
      : commands_(
            &parent_, document_, tileset_, view_, [this] { return selection_; }, dialogs_) {
    AddTile(tileset_, PngImage::Blank(PngColorType::RGBA, 1, 1));
    AddTile(tileset_, SolidTile(8, 8, {40, 40, 40}));
    TMap& level = document_.Level(0);
    level.SetSlot(1, 1, 0, {1, 0, 0});
    // The paper is set to Letter portrait, so the page counts below do not depend on the printer's
    // own default paper.
    commands_.Printer().setPageSize(QPageSize(QPageSize::Letter));
    commands_.Printer().setPageOrientation(QPageLayout::Portrait);
    // run_preview is replaced so a test can read what the preview holds; updatePreview makes the
    // widget lay out its pages before pageCount is read.
    commands_.run_preview = [this](QPrintPreviewDialog& preview) {
      previews_.push_back(preview.windowTitle());
      auto* widget = preview.findChild<QPrintPreviewWidget*>();
      ASSERT_NE(widget, nullptr);
      widget->updatePreview();
      preview_pages_ = widget->pageCount();
    };
  }

  // Runs Print, answering "Print Properties" with `button` after `setup`.
  void Print(const std::function<void(TPrintOptions*)>& setup, bool ok) {
    // setup and ok are captured by reference; this holds because PrintExecute runs the dialog
    // before Print returns.
    auto answer = testing::OnNextModal<TPrintOptions>([&](TPrintOptions* d) {
      setup(d);
      QTest::mouseClick(ok ? d->OkButton() : d->CancelButton(), Qt::LeftButton);
    });
    // Exceptions from PrintExecute are stored in errors_, so a failed print becomes a result the
    // test can check rather than ending the test.
    try {
      commands_.PrintExecute();
    } catch (const std::exception& failure) {
      errors_.push_back(failure.what());
    }
  }

  QWidget parent_;
  MapDocument document_;
  Tileset tileset_;
  testing::FakeView view_;
  testing::FakeDialogs dialogs_;
  GridSelection selection_{10, 3, 12, 3};
  PrintCommands commands_;
  std::vector<QString> previews_;
  // -1 until a preview has run.
  int preview_pages_ = -1;
  std::vector<std::string> errors_;
};

TEST_F(PrintCommandTest, CancelOpensNoPreview) {
  Print([](TPrintOptions*) {}, false);
  // After Cancel no preview is built and nothing is thrown.
  EXPECT_TRUE(previews_.empty());
  EXPECT_EQ(view_.repaints, 1);  // the map view is repainted first
  EXPECT_TRUE(errors_.empty());
}

TEST_F(PrintCommandTest, PreviewShowsEveryPageOfThePrintAndNoBlankSheet) {
  // The page counts below come from a layout at kPrintDpi, so they assume the printer reports that
  // resolution.
  ASSERT_EQ(commands_.Printer().resolution(), kPrintDpi);
  struct Case {
    const char* name;
    int scale;
    bool selection;
    int pages;
  } cases[] = {
      {"whole level at 1.00\"", 4, false, 88},
      {"whole level at fit to page", 0, false, 1},
      {"three selected cells at 1.00\"", 4, true, 1},
  };
  // At 1.00" on Letter with 0.50" margins and the title band, a page holds 7 x 9 cells. The
  // 72-cell level then needs 11 pages across and 8 down: 88. Fit-to-page and the three selected
  // cells each need one page.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // previews_ is cleared for each case, so each case sees only its own preview.
    previews_.clear();
    Print(
        [&](TPrintOptions* d) {
          d->ScaleCombo()->setCurrentIndex(c.scale);
          (c.selection ? d->SelectedRB() : d->MapRB())->setChecked(true);
        },
        true);
    ASSERT_EQ(previews_.size(), 1u);
    EXPECT_EQ(previews_[0], "Print Preview");
    EXPECT_EQ(preview_pages_, c.pages);
    EXPECT_EQ(commands_.Printer().docName(), "Map");
  }
  EXPECT_TRUE(dialogs_.errors.empty());
}

TEST_F(PrintCommandTest, APrintThatFitsNoCellSaysWhyAndShowsNoPreview) {
  // On Letter with 1.50" margins all round and 1.50" cells, 8.5 - 3 = 5.5" across holds three
  // cells, so the first print succeeds.
  Print(
      [](TPrintOptions* d) {
        d->ScaleCombo()->setCurrentIndex(6);       // 1.50"
        d->LeftMarginCombo()->setCurrentIndex(3);  // 1.50"
        d->RightMarginCombo()->setCurrentIndex(3);
        d->TopMarginCombo()->setCurrentIndex(3);
        d->BottomMarginCombo()->setCurrentIndex(3);
        d->SelectedRB()->setChecked(true);
      },
      true);
  // With the same margins on A6, 4.1 - 3 = 1.1" is left across, less than one 1.50" cell, so
  // PrintExecute throws and no second preview is added.
  commands_.Printer().setPageSize(QPageSize(QPageSize::A6));  // 4.1" x 5.8"
  // The empty setup leaves the settings the dialog still holds from the first print.
  Print([](TPrintOptions*) {}, true);
  EXPECT_TRUE(previews_.size() == 1);  // Letter still fits one 1.50" cell across
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("scale is too large"), std::string::npos) << errors_[0];
}

TEST_F(PrintCommandTest, PrintingToAPdfFileDrawsThePagesOfTheChosenRange) {
  testing::TempDir dir;
  QPrinter& printer = commands_.Printer();
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(dir.File("map.pdf")));
  // The scale is set through Options() with no dialog shown, and the prints below use it.
  commands_.Options()->ScaleCombo()->setCurrentIndex(4);  // 1.00": 88 pages
  // Counts page objects in the written PDF. "/Type /Page" must be followed by a newline, carriage
  // return or space, so the page-tree "/Type /Pages" node is not counted; the result is -1 if the
  // file cannot be opened.
  auto pages_in = [&] {
    QFile file(QString::fromStdString(dir.File("map.pdf")));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray pdf = file.readAll();
    return static_cast<int>(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") +
                            pdf.count("/Type /Page "));
  };
  QPageRanges ranges;
  // The inclusive range selects pages 12 and 13 of the 88, so two pages are written.
  ranges.addRange(12, 13);
  printer.setPageRanges(ranges);
  // What the preview's print button does once the print dialog is accepted.
  commands_.PrintPreview1PrintPage(&printer);
  EXPECT_EQ(pages_in(), 2);
  // An empty QPageRanges selects every page, and fit-to-page makes that a single page.
  printer.setPageRanges(QPageRanges());
  commands_.Options()->ScaleCombo()->setCurrentIndex(0);
  commands_.PrintPreview1PrintPage(&printer);
  EXPECT_EQ(pages_in(), 1);
  EXPECT_TRUE(dialogs_.errors.empty());
}

// A page painted onto a picture: 32 pixels an inch, half-inch margins (16 pixels),
// 1.00" cells of 32 pixels, 4 x 4 cells, no title; cell (1, 1) is dark.
class GridPixels : public ::testing::Test {
 protected:
  // 176 pixels at 32 an inch is 5.5"; less two half-inch margins that leaves 4.5", room for four
  // whole 1.00" cells each way.
  static constexpr PaperDevice kDevice{176, 176, 32, 32};

  QImage Paint(GridStyle style, bool title = false) {
    QImage image(kDevice.width, kDevice.height, QImage::Format_RGB32);
    image.fill(Qt::white);
    // 32 / 0.0254 gives about 1260 dots a metre, so QPainter sizes text on the image for the same
    // 32 dpi as kDevice.
    image.setDotsPerMeterX(qRound(32 / 0.0254));
    image.setDotsPerMeterY(qRound(32 / 0.0254));
    // Tile 1, the grey square, goes into cell (1, 1), as in PrintCommandTest.
    AddTile(tileset_, PngImage::Blank(PngColorType::RGBA, 1, 1));
    AddTile(tileset_, SolidTile(8, 8, {40, 40, 40}));
    level_.SetSlot(1, 1, 0, {1, 0, 0});
    PrintSettings settings;
    settings.scale = 4;
    settings.title = title;
    settings.grid = style;
    // ComputePageLayout places the cells on kDevice under these settings; DrawPrintPage then
    // paints them through PainterPageCanvas onto the image.
    const PageLayout layout = ComputePageLayout(kDevice, settings, kWholeLevel);
    QPainter painter(&image);
    PainterPageCanvas canvas(painter, kDevice);
    DrawPrintPage(canvas, layout, settings, {&level_, &tileset_, "/maps/keep.map"}, 1);
    // The mode is read while the painter is still active, so the test sees what the canvas leaves
    // set after the overlay's masking pen.
    if (style == GridStyle::HexOverlay) last_mode_ = painter.compositionMode();
    return image;
  }

  Tileset tileset_;
  TMap level_{"Level"};
  QPainter::CompositionMode last_mode_ = QPainter::CompositionMode_SourceOver;
};

struct Probe {
  int x, y;
  bool black;
};

// Only exact (0, 0, 0) counts as black, so the dark cell's (40, 40, 40) and any anti-aliased grey
// count as not black; on a failure the pixel's actual RGB is printed.
void ExpectPixels(const QImage& image, const char* style, std::initializer_list<Probe> probes) {
  for (const Probe& p : probes) {
    const QRgb pixel = image.pixel(p.x, p.y);
    const bool black = qRed(pixel) == 0 && qGreen(pixel) == 0 && qBlue(pixel) == 0;
    EXPECT_EQ(black, p.black) << style << " at " << p.x << "," << p.y << ": " << qRed(pixel) << ","
                              << qGreen(pixel) << "," << qBlue(pixel);
  }
}

TEST_F(GridPixels, EachStyleDrawsWhereItsLinesLie) {
  // Cells span 16..48, 48..80, 80..112, 112..144 both ways; rows 1 and 3 are odd.
  ExpectPixels(Paint(GridStyle::None), "none", {{16, 30, false}, {30, 16, false}});
  // Cell (1, 1) spans 16..48, so (30, 30) lies inside the dark cell, away from every line, and
  // must not be black.
  ExpectPixels(Paint(GridStyle::AlignedSquares), "aligned squares",
               {{30, 16, true}, {16, 30, true}, {48, 60, true}, {30, 30, false}});
  // Odd rows shift their vertical dividers by half a cell: 16 + 16 = 32.
  ExpectPixels(Paint(GridStyle::OffsetSquares), "offset squares",
               {{30, 16, true},   // top edge of odd row 1
                {32, 30, true},   // its shifted divider
                {16, 30, false},  // no divider on the cell edge in an odd row
                {48, 30, false},
                {30, 48, true},  // top of even row 2
                {16, 64, true},  // even row: full squares
                {48, 64, true},
                {32, 64, false},
                {32, 96, true}});  // odd row 3 again
  ExpectPixels(Paint(GridStyle::CrosshairSquares), "crosshair squares",
               {{18, 16, true},  // 4-pixel strokes from each corner
                {16, 18, true},
                {46, 16, true},
                {48, 18, true},
                {23, 16, false},  // nothing between the strokes
                {32, 16, false},
                {16, 32, false},
                {48, 45, true}});  // the next row's stroke meets it: a cross
  ExpectPixels(Paint(GridStyle::AlignedHexes), "aligned hexes",
               {{30, 16, true},  // odd column 1: top edge up to the notch at 39
                {44, 16, false},
                {30, 48, true},  // and its bottom edge
                {24, 32, false},
                {60, 32, true},  // even column 2: the waist at half height
                {60, 16, false},
                {60, 48, false}});
}

TEST_F(GridPixels, HexOverlayMasksOverTheCells) {
  const QImage image = Paint(GridStyle::HexOverlay);
  // Hexes 36 wide, so q = 9 and columns 27 apart from the margin at 16.
  ExpectPixels(image, "hex overlay",
               {{25, 32, true},  // waist of column 1 (16..34), over the dark cell
                {16, 32, true},
                {40, 32, false},  // right of its waist
                {45, 16, true},   // top of column 2 (43..61)
                {60, 16, true},
                {66, 16, false}});
  // Beside the line the dark cell keeps its colour.
  EXPECT_EQ(image.pixel(25, 24), qRgb(40, 40, 40));
  // The cell is grey just above and below the waist line at row 32, so the mask changes only the
  // pixels under the line.
  EXPECT_EQ(image.pixel(25, 40), qRgb(40, 40, 40));
  // The page ends with the plain pen again.
  EXPECT_EQ(last_mode_, QPainter::CompositionMode_SourceOver);
}

// RasterOp_SourceAndDestination ANDs the bits of line and page, so a black line gives (0, 0, 0)
// over (40, 200, 120). Switching back to Copy must restore SourceOver, and row 3, beside the line,
// keeps its fill.
TEST(PainterCanvas, MaskingPenKeepsTheDarkerOfLineAndPage) {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(qRgb(40, 200, 120));
  QPainter painter(&image);
  PainterPageCanvas canvas(painter, {8, 8, 96, 96});
  canvas.SetPen({1, PenMode::Mask});
  EXPECT_EQ(painter.compositionMode(), QPainter::RasterOp_SourceAndDestination);
  canvas.Line({0, 4, 7, 4});
  canvas.SetPen({1, PenMode::Copy});
  EXPECT_EQ(painter.compositionMode(), QPainter::CompositionMode_SourceOver);
  painter.end();
  EXPECT_EQ(image.pixel(3, 4), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(3, 3), qRgb(40, 200, 120));
}

TEST_F(GridPixels, TitleSitsInItsBandAndCellsBelowIt) {
  const QImage image = Paint(GridStyle::None, true);
  // Title band: 0.25" (8 pixels) under the top margin, text from 0.1" (3 pixels)
  // right of the left margin. Cells start under the band.
  auto dark_in = [&](int x0, int y0, int x1, int y1) {
    // Counts pixels whose grey level is below 128 in [x0, x1) x [y0, y1); the end bounds are
    // excluded.
    int count = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) count += qGray(image.pixel(x, y)) < 128;
    return count;
  };
  // The title's dark pixels must fall in the band rows 16..24, from x 19 = 16 + 3 to the page
  // edge.
  EXPECT_GT(dark_in(19, 16, 176, 24), 0);
  EXPECT_EQ(dark_in(0, 0, 176, 14), 0);              // nothing above the top margin
  EXPECT_EQ(dark_in(0, 16, 18, 24), 0);              // nor left of the indent
  EXPECT_EQ(image.pixel(30, 30), qRgb(40, 40, 40));  // cell (1, 1) now spans 24..56
  // Row 55 is still inside cell (1, 1), which ends at 56, so it is not white.
  EXPECT_NE(image.pixel(30, 55), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace qm
