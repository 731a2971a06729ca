// Printing the shared benchmark level (8 full layers of 64 x 64 RGBA tiles).
//
// PrintPdf: the whole level on US Letter at 300 dpi, 1.00" a cell, title on,
// "Aligned Hexes": all 88 pages into a PDF through Qt's PDF writer, as qmtool print
// and printing to a PDF file do. It reports the PDF's size, the CPU time of the
// process and its peak resident memory; run it on its own to read the memory of
// the print alone:
//
//   build/bin/bench_print_ui --benchmark_filter=PrintPdf
//
// PreviewPage: one page at "Fit To Page" on Letter at 300 dpi in the print
// preview: the page drawn by File, Print's page routine into the preview, and the
// preview painted on screen.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewWidget>
#include <cstdio>
#include <filesystem>

#include "bench/bench_level.h"
#include "bench/process_usage.h"
#include "output/print_commands.h"
#include "output/print_page.h"
#include "output/print_painter.h"

namespace {

using qm::bench::PeakRssMiB;
using qm::bench::ProcessCpuSeconds;

using namespace qm;

constexpr int kBenchTiles = 120;

class FixedView : public MapViewHost {
 public:
  void SetCaption(const std::string&) override {}
  void RefillLevelList(const std::vector<std::string>&, int) override {}
  void RepaintMap() override {}
  int ViewCellSize() const override { return 32; }
  void SetViewCellSize(int) override {}
};

class QuietDialogs : public UserDialogs {
 public:
  Answer AskYesNoCancel(const std::string&) override { return Answer::Cancel; }
  bool AskYesNo(const std::string&) override { return false; }
  void ShowError(const std::string& message) override {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
};

void BM_PrintPdf(benchmark::State& state) {
  const Tileset tileset = bench::MakeTileset(kBenchTiles);
  const TMap level = bench::MakeLevel(kBenchTiles);
  PrintSettings settings;
  settings.scale = 4;  // 1.00"
  settings.grid = GridStyle::AlignedHexes;
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("qm-bench-print-" + std::to_string(::getpid()) + ".pdf"))
                               .string();
  int pages = 0;
  const double cpu_before = ProcessCpuSeconds();
  for (auto _ : state) {
    QFile file(QString::fromStdString(path));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QPdfWriter writer(&file);
    writer.setResolution(300);
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    const PageLayout layout = ComputePageLayout(PaperOf(writer), settings, kWholeLevel);
    QPainter painter(&writer);
    PainterPageCanvas canvas(painter, PaperOf(writer));
    RenderCache cache;
    for (int page = 1; page <= layout.PageCount(); ++page) {
      if (page > 1) writer.newPage();
      DrawPrintPage(canvas, layout, settings, {&level, &tileset, "/maps/bench.map"}, page, 0,
                    &cache);
    }
    painter.end();
    pages = layout.PageCount();
  }
  state.counters["pages"] = pages;
  state.counters["process CPU s"] =
      (ProcessCpuSeconds() - cpu_before) / static_cast<double>(state.iterations());
  state.counters["file MiB"] = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
  state.counters["peak RSS MiB"] = PeakRssMiB();
  std::remove(path.c_str());
}
BENCHMARK(BM_PrintPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_PreviewPage(benchmark::State& state) {
  MapDocument document;
  std::vector<std::unique_ptr<TMap>> levels;
  levels.push_back(std::make_unique<TMap>(bench::MakeLevel(kBenchTiles)));
  document.ReplaceLevels(std::move(levels));
  const Tileset tileset = bench::MakeTileset(kBenchTiles);
  QWidget parent;
  FixedView view;
  QuietDialogs dialogs;
  PrintCommands commands(
      &parent, document, tileset, view, [] { return GridSelection{}; }, dialogs);
  commands.Options()->GridStyleCombo()->setCurrentIndex(1);  // "Aligned Squares"
  QPrinter& printer = commands.Printer();
  printer.setPageSize(QPageSize(QPageSize::Letter));
  printer.setPageOrientation(QPageLayout::Portrait);
  QPrintPreviewWidget preview(&printer);
  QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, &commands,
                   &PrintCommands::PrintPreview1PrintPage);
  preview.resize(900, 1200);
  preview.setZoomMode(QPrintPreviewWidget::FitInView);
  for (auto _ : state) {
    preview.updatePreview();
    benchmark::DoNotOptimize(preview.grab());
  }
  state.counters["pages"] = preview.pageCount();
}
BENCHMARK(BM_PreviewPage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
