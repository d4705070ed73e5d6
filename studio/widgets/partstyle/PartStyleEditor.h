#pragma once
// "Biçim": field-by-field overrides of a caption box's look. Every field is
// optional; none draws what the look draws itself, and a style left with no
// override at all is stored as none.

#include "studio/widgets/inspector/ValueBinding.h"
#include "engine/model/LiveBoxes.h"

#include <QWidget>

#include <optional>

class QAbstractButton;
class QComboBox;
class QVBoxLayout;

namespace pellavo {

class ColorField;
class Defaults;
class FoldToggle;
class FontPickerButton;
class StudioSlider;
class SwitchRow;
class Switcher;

// One colour override: the title, "Otomatik" or the reset arrow, and the colour field.
class StyleColorRow : public QWidget {
  Q_OBJECT
 public:
  StyleColorRow(const QString& title, ValueBinding<std::optional<RGBA>> color, RGBA fallback, const QString& autoText,
                Switcher* sw, QWidget* parent = nullptr);
  void refresh();
  bool showsAuto() const;
  QAbstractButton* resetButton() const { return reset_; }
  ColorField* field() const { return field_; }

 private:
  ValueBinding<std::optional<RGBA>> color_;
  RGBA fallback_;
  QWidget* auto_;
  QAbstractButton* reset_;
  ColorField* field_;
};

class PartStyleEditor : public QWidget {
  Q_OBJECT
 public:
  using Part = CaptionBox::Look;
  // `sw`: the switcher whose scene colours the colour panels offer (none: no scene colours).
  PartStyleEditor(Part part, ValueBinding<std::optional<PartStyle>> style, Defaults& defaults, Switcher* sw,
                  QWidget* parent = nullptr);

  static bool hasBox(Part part) { return part == Part::box; }
  // Sets one field through `change`; a style left without overrides is stored as none.
  template <class F>
  void setField(F&& change) {
    PartStyle s = style_.get().value_or(PartStyle{});
    change(s);
    style_.set(s.isDefault() ? std::nullopt : std::optional<PartStyle>(s));
  }
  // A slider value as stored: none within 0.4 % of the range around the fallback.
  static std::optional<double> sliderValue(double value, double fallback, double lo, double hi);
  // A switch state as stored: none when it equals the fallback.
  static std::optional<bool> switchValue(bool on, bool fallback) {
    return on == fallback ? std::nullopt : std::optional<bool>(on);
  }
  static double borderFallback(Part part) { return part == Part::highlight ? 8.0 : 3.5; }

  bool isOpen() const;
  void toggleOpen();
  void reset();
  void refresh();

  FoldToggle* toggleButton() const { return toggle_; }
  QAbstractButton* resetButton() const { return reset_; }
  QWidget* controls() const { return controls_; }
  // Row labels of the shown controls, in order.
  QStringList rowTitles() const { return rows_; }
  StudioSlider* corner() const { return corner_; }
  StudioSlider* thickness() const { return thickness_; }
  SwitchRow* shadow() const { return shadow_; }
  SwitchRow* uppercase() const { return uppercase_; }
  QComboBox* weight() const { return weight_; }
  StyleColorRow* colorRow(const QString& title) const;
  bool showsBadge() const { return !isOpen() && style_.get().has_value(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild();
  void update(const std::optional<PartStyle>& style);

  Part part_;
  ValueBinding<std::optional<PartStyle>> style_;
  Defaults& defaults_;
  Switcher* sw_;
  std::optional<bool> override_;
  QString key_;
  QVBoxLayout* column_;
  QWidget* body_ = nullptr;
  FoldToggle* toggle_ = nullptr;
  QAbstractButton* reset_ = nullptr;
  QWidget* controls_ = nullptr;
  QStringList rows_;
  FontPickerButton* font_ = nullptr;
  QComboBox* weight_ = nullptr;
  StudioSlider* corner_ = nullptr;
  StudioSlider* thickness_ = nullptr;
  SwitchRow* shadow_ = nullptr;
  SwitchRow* uppercase_ = nullptr;
  std::vector<std::pair<QString, StyleColorRow*>> colors_;
};

}  // namespace pellavo
