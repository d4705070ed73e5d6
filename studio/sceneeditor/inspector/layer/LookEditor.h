#pragma once
// "Görünüm": the four frame looks of a camera, screen or image layer, and
// behind "Diğer Seçenekler" the values they set: opacity, corner radius,
// border, shadow and fitting.

#include "studio/sceneeditor/inspector/layer/SectionKit.h"

namespace pellavo {

class ColorField;
class MoreSection;
class SegmentedPicker;
class StudioSlider;
class SwitchRow;
class Switcher;

class LookEditor : public LayerSectionView {
  Q_OBJECT
 public:
  // `sw`: the switcher being edited, whose scene colours the border's colour panel offers.
  LookEditor(Switcher& sw, ValueBinding<Layer> layer, QWidget* parent = nullptr);
  // The preset tiles in their order; empty for kinds without presets.
  const std::vector<PresetTile*>& presets() const { return tiles_; }
  MoreSection* more() const { return more_; }
  StudioSlider* opacity() const { return opacity_; }
  StudioSlider* corner() const { return corner_; }  // null for shapes
  StudioSlider* border() const { return border_; }
  ColorField* borderColor() const { return borderColor_; }  // hidden while the border is 0
  SwitchRow* shadow() const { return shadow_; }
  SegmentedPicker* fit() const { return fit_; }  // null where fitting does not apply

 protected:
  QString shapeKey(const Layer& layer) const override;
  void build(QVBoxLayout* column, const Layer& layer) override;

 private:
  Switcher& sw_;
  std::vector<PresetTile*> tiles_;
  MoreSection* more_ = nullptr;
  StudioSlider* opacity_ = nullptr;
  StudioSlider* corner_ = nullptr;
  StudioSlider* border_ = nullptr;
  ColorField* borderColor_ = nullptr;
  SwitchRow* shadow_ = nullptr;
  SegmentedPicker* fit_ = nullptr;
};

}  // namespace pellavo
