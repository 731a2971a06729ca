#include "output/print_commands.h"

#include <QPageSetupDialog>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <cmath>

#include "common/errors.h"
#include "output/print_painter.h"

namespace qm {
namespace {

// The side of the pictures the preview keeps: all of the print's cells fit the
// preview's budget at three bytes a pixel.
int PreviewPictureSide(const PageLayout& layout, int pages) {
  const long long cells = 1ll * layout.cells_across * layout.cells_down * pages;
  const double side = std::sqrt(static_cast<double>(kPreviewPictureBytes) / (3.0 * cells));
  return std::max(8, static_cast<int>(side));
}

}  // namespace

PrintCommands::PrintCommands(QWidget* parent, const MapDocument& document, const Tileset& tileset,
                             MapViewHost& view, SelectionSource selection, UserDialogs& messages)
    : QObject(parent),
      document_(document),
      tileset_(tileset),
      view_(view),
      selection_(std::move(selection)),
      messages_(messages),
      parent_(parent),
      options_(new TPrintOptions(parent)),
      printer_(QPrinter::HighResolution) {
  printer_.setResolution(kPrintDpi);
  // Pages are measured from the paper's corner; the margins are the print's own.
  printer_.setFullPage(true);
  printer_.setDocName(kPrintJobName);
  run_preview = [](QPrintPreviewDialog& preview) { preview.exec(); };
  run_setup = [this](QPrinter& printer) {
    QPageSetupDialog dialog(&printer, parent_);
    dialog.exec();
  };
}

PrintCommands::~PrintCommands() = default;

void PrintCommands::PrintSetupExecute() {
  run_setup(printer_);
  printer_.setFullPage(true);
}

void PrintCommands::PrintExecute() {
  view_.RepaintMap();
  if (options_->exec() != QDialog::Accepted) return;
  // A print that fits no cell says why here, before an empty preview would.
  const GridSelection selection = selection_();
  ComputePageLayout(PaperOf(printer_), options_->Settings(),
                    PrintArea(options_->Settings(), selection.left, selection.top, selection.right,
                              selection.bottom));
  QPrintPreviewDialog preview(&printer_, parent_);
  preview.setObjectName("PrintPreview1");
  preview.setWindowTitle(kPrintPreviewTitle);
  connect(&preview, &QPrintPreviewDialog::paintRequested, this,
          &PrintCommands::PrintPreview1PrintPage);
  run_preview(preview);
}

void PrintCommands::PrintPreview1PrintPage(QPrinter* printer) {
  try {
    const PrintSettings settings = options_->Settings();
    const GridSelection selection = selection_();
    printer->setFullPage(true);
    printer->setDocName(kPrintJobName);
    const PageLayout layout = ComputePageLayout(
        PaperOf(*printer), settings,
        PrintArea(settings, selection.left, selection.top, selection.right, selection.bottom));
    const QPageRanges ranges = printer->pageRanges();
    std::vector<int> pages;
    for (int page = 1; page <= layout.PageCount(); ++page) {
      if (ranges.isEmpty() || ranges.contains(page)) pages.push_back(page);
    }
    if (pages.empty()) return;

    QPainter painter;
    if (!painter.begin(printer)) {
      throw UserError("The printer could not be started.");
    }
    // The preview records its pages as pictures and keeps them all; a printer or a
    // PDF takes each page as it is drawn.
    const bool preview = painter.paintEngine()->type() == QPaintEngine::Picture;
    const int max_side = preview ? PreviewPictureSide(layout, static_cast<int>(pages.size())) : 0;
    PainterPageCanvas canvas(painter, PaperOf(*printer));
    const PrintSource source{&document_.Current(), &tileset_, document_.DocumentFileName()};
    RenderCache cache;
    bool first = true;
    for (const int page : pages) {
      if (!first) printer->newPage();
      first = false;
      DrawPrintPage(canvas, layout, settings, source, page, max_side, &cache);
    }
    painter.end();
  } catch (const std::exception& failure) {
    messages_.ShowError(failure.what());
  }
}

}  // namespace qm
