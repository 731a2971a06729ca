#pragma once
// The page canvas on a QPainter: a printer, a PDF writer, the print preview's
// pages or a picture.
#include <QPainter>

#include "output/print_page.h"

namespace qm {

class PainterPageCanvas : public PageCanvas {
 public:
  // `device` is the paper and resolution the painter's device offers, with the
  // painter's origin on the paper's top-left corner.
  PainterPageCanvas(QPainter& painter, PaperDevice device);

  PaperDevice Device() const override { return device_; }
  void SetFont(const std::string& face, int points) override;
  void TextAt(int x, int y, const std::string& text) override;
  void SetPen(const GridPen& pen) override;
  void Line(const GridLine& line) override;
  void DrawPicture(const PixelRect& rect, const CellBuffer& picture) override;

 private:
  QPainter& painter_;
  PaperDevice device_;
};

// The paper of a QPrinter or QPdfWriter in full-page mode: its size in device
// pixels and its resolution.
PaperDevice PaperOf(const QPaintDevice& device);

}  // namespace qm
