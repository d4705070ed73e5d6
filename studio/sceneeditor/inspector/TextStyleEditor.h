#pragma once
// The controls of one text style: size, colour, weight, alignment (unless
// compact) and font, with upper case and shadow behind "Diğer Seçenekler".
// Every control writes the whole style through the binding at once.

#include "studio/widgets/inspector/ValueBinding.h"
#include "engine/model/TextStyle.h"

#include <QWidget>

class QComboBox;

namespace pellavo {

class ColorField;
class FontPickerButton;
class MoreSection;
class SegmentedPicker;
class StudioSlider;
class SwitchRow;
class Switcher;

class TextStyleEditor : public QWidget {
  Q_OBJECT
 public:
  // `sw`: the switcher whose scene colours the colour panel offers (none: no scene colours).
  TextStyleEditor(ValueBinding<TextStyle> style, bool compact, Switcher* sw, QWidget* parent = nullptr);

  // Reads the style again into every control.
  void refresh();
  // The weight entries' index for a weight; -1 for the two it does not offer.
  static int weightEntry(TextStyle::Weight weight);

  StudioSlider* size() const { return size_; }
  ColorField* color() const { return color_; }
  QComboBox* weight() const { return weight_; }
  SegmentedPicker* align() const { return align_; }  // null when compact
  FontPickerButton* font() const { return font_; }
  MoreSection* more() const { return more_; }
  SwitchRow* uppercase() const { return uppercase_; }
  SwitchRow* shadow() const { return shadow_; }

 private:
  ValueBinding<TextStyle> style_;
  StudioSlider* size_;
  ColorField* color_;
  QComboBox* weight_;
  SegmentedPicker* align_ = nullptr;
  FontPickerButton* font_;
  MoreSection* more_;
  SwitchRow* uppercase_;
  SwitchRow* shadow_;
};

}  // namespace pellavo
