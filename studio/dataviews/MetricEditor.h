#pragma once
// The inspector of a metric layer: which live value it shows and how it is
// written, the picture (number, goal bar, ring) with goal and colours, the
// change animations with two preview buttons, and the typography. Every
// control writes the whole metric through the binding; the previews go to the
// metric renderer through the metric nudges.

#include "studio/widgets/inspector/ValueBinding.h"
#include "studio/dataviews/DataPick.h"
#include "engine/model/DataContent.h"

#include "studio/widgets/Popover.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace pellavo {

class ColorField;
class DataSources;
class Defaults;
class IconChoice;
class LiveDataPicker;

class SwitchRow;
class Switcher;
class TextStyleEditor;

class MetricEditor : public QWidget {
  Q_OBJECT
 public:
  // `sw`: the switcher whose scene colours the colour panels offer (none: no scene colours);
  // `settings` is handed to the value picker.
  MetricEditor(ValueBinding<Metric> metric, QUuid layerID, DataSources& ds, const Defaults& settings, Switcher* sw,
               QWidget* parent = nullptr);

  // The preview's step for the number at the path: 5 % of its size, at least
  // 1; 5 without a number.
  static double nudgeStep(std::optional<double> number);
  // The first line of the value button: the path's components joined by " › ".
  static QString pathLine(const QString& path);

  // Reads the metric again into every control (the typed fields keep their text while focused).
  void refresh();
  void openPicker();
  // The picker's action: a value pick sets the path only; every pick closes the picker.
  void applyPick(const DataPick& pick);
  void nudge(bool up);

  bool picking() const { return popover_ != nullptr; }
  LiveDataPicker* picker() const;
  QWidget* valueButton() const { return valueButton_; }
  QString valueLine() const;
  QComboBox* format() const { return format_; }
  QLineEdit* prefix() const { return prefix_; }
  QLineEdit* suffix() const { return suffix_; }
  QLineEdit* label() const { return label_; }
  const std::vector<IconChoice*>& displays() const { return displays_; }
  QWidget* goalBlock() const { return goalBlock_; }
  QLineEdit* goal() const { return goal_; }
  ColorField* accent() const { return accent_; }
  ColorField* track() const { return track_; }
  SwitchRow* countUp() const { return countUp_; }
  SwitchRow* pulse() const { return pulse_; }
  SwitchRow* arrow() const { return arrow_; }
  SwitchRow* bubble() const { return bubble_; }
  QPushButton* upButton() const { return up_; }
  QPushButton* downButton() const { return down_; }
  TextStyleEditor* typography() const { return style_; }

 private:
  void rebuildTypography();
  ValueBinding<Metric> metric_;
  QUuid layerID_;
  DataSources& ds_;
  const Defaults& settings_;
  Switcher* sw_;
  QWidget* valueButton_;
  QPointer<Popover> popover_;
  QComboBox* format_;
  QLineEdit* prefix_;
  QLineEdit* suffix_;
  QLineEdit* label_;
  std::vector<IconChoice*> displays_;
  QWidget* goalBlock_;
  QLineEdit* goal_;
  ColorField* accent_;
  ColorField* track_;
  SwitchRow* countUp_;
  SwitchRow* pulse_;
  SwitchRow* arrow_;
  SwitchRow* bubble_;
  QPushButton* up_;
  QPushButton* down_;
  QVBoxLayout* typographyColumn_;
  TextStyleEditor* style_ = nullptr;
  std::optional<bool> styleCompact_;
};

}  // namespace pellavo
