#pragma once
// File, "Print" and "Print Setup": the current level, or the selected part of it,
// through "Print Properties" into a print preview, from which it is printed on the
// chosen printer or to a PDF file.
#include <QObject>
#include <QPrinter>
#include <functional>

#include "common/user_interaction.h"
#include "document/grid_selection.h"
#include "document/map_document.h"
#include "document/map_view_host.h"
#include "output/printoptions.h"
#include "tiles/tileset.h"

class QPrintPreviewDialog;
class QWidget;

namespace qm {

inline constexpr const char* kPrintCaption = "&Print";
inline constexpr const char* kPrintHint = " Print The Current Map.";
inline constexpr const char* kPrintButtonHint = " Print The Current Map Level.";
inline constexpr const char* kPrintSetupCaption = "Print &Setup";
inline constexpr const char* kPrintSetupHint = " Set Printer Properties.";
inline constexpr const char* kPrintPreviewTitle = "Print Preview";
inline constexpr const char* kPrintJobName = "Map";
// Pages are laid out at this resolution unless the printer insists on its own:
// finer than any tile is drawn, and a whole level stays quick to print.
inline constexpr int kPrintDpi = 300;
// The preview keeps a picture of every cell of every page it shows; together they
// stay within this many bytes, shrunk evenly when a print has many cells.
inline constexpr long long kPreviewPictureBytes = 96ll << 20;

class PrintCommands : public QObject {
  Q_OBJECT

 public:
  using SelectionSource = std::function<GridSelection()>;

  // The options dialog is made here, once, as a child of `parent`.
  PrintCommands(QWidget* parent, const MapDocument& document, const Tileset& tileset,
                MapViewHost& view, SelectionSource selection, UserDialogs& messages);
  ~PrintCommands() override;

  void PrintExecute();
  void PrintSetupExecute();

  // Draws the pages of the print on `printer`: those of its page range, or all.
  // The page routine of the preview and of printing from it.
  void PrintPreview1PrintPage(QPrinter* printer);

  TPrintOptions* Options() const { return options_; }
  QPrinter& Printer() { return printer_; }

  // How the dialogs are run; tests replace them to look at a dialog without
  // blocking on it. By default each is shown modally.
  std::function<void(QPrintPreviewDialog&)> run_preview;
  std::function<void(QPrinter&)> run_setup;

 private:
  const MapDocument& document_;
  const Tileset& tileset_;
  MapViewHost& view_;
  SelectionSource selection_;
  UserDialogs& messages_;
  QWidget* parent_;
  TPrintOptions* options_;
  QPrinter printer_;
};

}  // namespace qm
