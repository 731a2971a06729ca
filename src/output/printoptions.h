#pragma once
// "Print Properties": scale, title, print area, the four margins and the grid
// style. The dialog is made once, so its settings last while the program runs;
// printing reads them when each page is drawn.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "output/print_layout.h"

namespace qm {

class TPrintOptions : public QDialog {
  Q_OBJECT

 public:
  explicit TPrintOptions(QWidget* parent = nullptr);

  // The controls as they stand.
  PrintSettings Settings() const;

  QComboBox* ScaleCombo() const { return scale_; }
  QCheckBox* TitleCB() const { return title_; }
  QGroupBox* RadioGroup1() const { return area_; }
  QRadioButton* MapRB() const { return map_; }
  QRadioButton* SelectedRB() const { return selected_; }
  QComboBox* LeftMarginCombo() const { return left_; }
  QComboBox* TopMarginCombo() const { return top_; }
  QComboBox* RightMarginCombo() const { return right_; }
  QComboBox* BottomMarginCombo() const { return bottom_; }
  QComboBox* GridStyleCombo() const { return grid_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QComboBox* scale_;
  QCheckBox* title_;
  QGroupBox* area_;
  QRadioButton* map_;
  QRadioButton* selected_;
  QComboBox* left_;
  QComboBox* top_;
  QComboBox* right_;
  QComboBox* bottom_;
  QComboBox* grid_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace qm
