#pragma once
// The inspector of a list layer: which array its rows come from and what
// each row says (with chips that append member tokens), the layout with its
// own settings, and the rows' look. Every control writes the whole list
// through the binding; member chips and the picture choice follow the store.

#include "studio/widgets/inspector/ValueBinding.h"
#include "engine/model/DataContent.h"

#include <QWidget>

#include <vector>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace pellavo {

class Chip;
class ColorField;
class DataSources;
class FlowLayout;
class IconChoice;
class StudioSlider;
class SwitchRow;
class Switcher;
class TextStyleEditor;

// A label and two small buttons that step a whole number inside a range; no typing.
class Stepper : public QWidget {
  Q_OBJECT
 public:
  Stepper(int64_t lower, int64_t upper, std::function<QString(int64_t)> text, QWidget* parent = nullptr);
  int64_t value() const { return value_; }
  void setValue(int64_t value);
  QLabel* label() const { return label_; }
  QPushButton* minus() const { return minus_; }
  QPushButton* plus() const { return plus_; }
 signals:
  void stepped(int64_t value);

 private:
  void step(int64_t by);
  int64_t lower_, upper_, value_ = 0;
  std::function<QString(int64_t)> text_;
  QLabel* label_;
  QPushButton* minus_;
  QPushButton* plus_;
};

class ListEditor : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMemberChips = 24;
  // `sw`: the switcher whose scene colours the colour panels offer (none: no scene colours).
  ListEditor(ValueBinding<DataList> list, DataSources& ds, Switcher* sw, QWidget* parent = nullptr);

  // The token at the end of the template, one space apart unless it ends in one.
  static QString appendToken(const QString& templateText, const QString& token);
  void chooseList(const QString& arrayPath);
  void insertToken(const QString& token);
  // Reads the list and the store again.
  void refresh();

  QToolButton* sourceMenu() const { return sourceMenu_; }
  QPlainTextEdit* templateField() const { return template_; }
  const std::vector<Chip*>& chips() const { return chips_; }
  const std::vector<IconChoice*>& layouts() const { return layouts_; }
  Stepper* limit() const { return limit_; }
  Stepper* columns() const { return columns_; }
  StudioSlider* interval() const { return interval_; }
  StudioSlider* speed() const { return speed_; }
  StudioSlider* spacing() const { return spacing_; }
  SwitchRow* rowBackground() const { return rowBackground_; }
  ColorField* rowColor() const { return rowColor_; }
  QWidget* imageRow() const { return imageRow_; }
  QComboBox* imageField() const { return imageField_; }
  TextStyleEditor* style() const { return style_; }

 private:
  void rebuildMembers();
  void fitTemplate();
  ValueBinding<DataList> list_;
  DataSources& ds_;
  QToolButton* sourceMenu_;
  QPlainTextEdit* template_;
  QWidget* chipBox_;
  FlowLayout* flow_;
  std::vector<Chip*> chips_;
  std::vector<IconChoice*> layouts_;
  Stepper* limit_;
  Stepper* columns_;
  StudioSlider* interval_;
  StudioSlider* speed_;
  StudioSlider* spacing_;
  SwitchRow* rowBackground_;
  ColorField* rowColor_;
  QWidget* imageRow_;
  QComboBox* imageField_;
  TextStyleEditor* style_;
  QString membersFor_;
  bool membersBuilt_ = false;
};

}  // namespace pellavo
