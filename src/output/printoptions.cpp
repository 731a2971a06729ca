/*
 * Builds the fixed-size "Print Properties" dialog from absolute positions and reads it back as a
 * PrintSettings of entry indices. Each list's order matches GridStyle or the margin and scale
 * tables that turn indices into inches, so the lists must stay in step with them. The initial
 * choices (fit to page, title, whole map, 0.50" margins, no grid) match the PrintSettings
 * defaults.
 */
#include "output/printoptions.h"

#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace qm {
namespace {

constexpr int kClientWidth = 225;
constexpr int kClientHeight = 269;
constexpr int kComboWidth = 97;
constexpr int kGridComboWidth = 209;

const char* const kScaleEntries[kScaleEntryCount] = {"Fit To Page", "0.25\"", "0.50\"", "0.75\"",
                                                     "1.00\"",      "1.25\"", "1.50\""};
const char* const kMarginEntries[kMarginEntryCount] = {"0.25\"", "0.50\"", "1.00\"", "1.50\""};
const char* const kGridEntries[kGridStyleCount] = {"None",           "Aligned Squares",
                                                   "Offset Squares", "Crosshair Squares",
                                                   "Aligned Hexes",  "Hex Overlay"};

// The label keeps its text's natural size at the given top-left corner.
QLabel* Label(QWidget* parent, const char* text, int x, int y) {
  auto* label = new QLabel(text, parent);
  label->move(x, y);
  label->adjustSize();
  return label;
}

// One item per entry, in array order, with the height the style suggests and a fixed width.
template <std::size_t N>
QComboBox* Combo(QWidget* parent, const char* name, const char* const (&entries)[N], int initial,
                 int x, int y, int width) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(name);
  for (const char* entry : entries) combo->addItem(entry);
  combo->setCurrentIndex(initial);
  combo->setGeometry(x, y, width, combo->sizeHint().height());
  return combo;
}

}  // namespace

TPrintOptions::TPrintOptions(QWidget* parent) : QDialog(parent) {
  setObjectName("PrintOptions");
  setWindowTitle("Print Properties");
  // A tool window showing only a title and a close button.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  QFont font("MS Sans Serif");
  font.setPointSize(8);
  font.setBold(true);
  setFont(font);
  setFixedSize(kClientWidth, kClientHeight);

  Label(this, "Scale", 8, 16);
  scale_ = Combo(this, "ScaleCombo", kScaleEntries, 0, 8, 32, kComboWidth);

  title_ = new QCheckBox("Print Title", this);
  title_->setObjectName("TitleCB");
  title_->setChecked(true);
  title_->move(8, 64);
  title_->adjustSize();

  area_ = new QGroupBox("Print Area", this);
  area_->setObjectName("RadioGroup1");
  area_->setGeometry(120, 16, 97, 65);
  // The buttons sit on the dialog at the form's positions; the group box is their
  // frame, and as their parent it makes them one exclusive group.
  map_ = new QRadioButton("Map", area_);
  map_->setObjectName("MapRB");
  map_->setChecked(true);
  // Positions are relative to the group box at (120, 16), hence the subtraction.
  map_->move(133 - 120, 33 - 16);
  map_->adjustSize();
  selected_ = new QRadioButton("Selection", area_);
  selected_->setObjectName("SelectedRB");
  selected_->move(133 - 120, 57 - 16);
  selected_->adjustSize();

  Label(this, "Left Margin", 8, 88);
  left_ = Combo(this, "LeftMarginCombo", kMarginEntries, 1, 8, 104, kComboWidth);
  Label(this, "Top Margin", 120, 88);
  top_ = Combo(this, "TopMarginCombo", kMarginEntries, 1, 120, 104, kComboWidth);
  Label(this, "Right Margin", 8, 128);
  right_ = Combo(this, "RightMarginCombo", kMarginEntries, 1, 8, 144, kComboWidth);
  Label(this, "Bottom Margin", 120, 128);
  bottom_ = Combo(this, "BottomMarginCombo", kMarginEntries, 1, 120, 144, kComboWidth);
  Label(this, "Grid Style", 8, 168);
  grid_ = Combo(this, "GridStyleCombo", kGridEntries, 0, 8, 184, kGridComboWidth);

  ok_ = new QPushButton("Ok", this);
  ok_->setObjectName("OkButton");
  ok_->setGeometry(27, 224, 75, 25);
  ok_->setDefault(true);
  cancel_ = new QPushButton("Cancel", this);
  cancel_->setObjectName("CancelButton");
  cancel_->setGeometry(123, 224, 75, 25);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

// Reads the widgets on each call, so it returns the last choices whether the dialog was accepted
// or cancelled.
PrintSettings TPrintOptions::Settings() const {
  PrintSettings settings;
  settings.scale = scale_->currentIndex();
  settings.title = title_->isChecked();
  settings.selection = selected_->isChecked();
  settings.left_margin = left_->currentIndex();
  settings.top_margin = top_->currentIndex();
  settings.right_margin = right_->currentIndex();
  settings.bottom_margin = bottom_->currentIndex();
  // The grid index casts straight to GridStyle, which works because kGridEntries lists the styles
  // in enum order.
  settings.grid = static_cast<GridStyle>(grid_->currentIndex());
  return settings;
}

void TPrintOptions::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The dialog is centred on its own screen each time it is shown, or on the primary screen when
  // it has none yet; with no screen at all it stays where it was.
  if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}

}  // namespace qm
