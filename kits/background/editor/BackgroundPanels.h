#pragma once
// The colour side of the background editor: the rounded colour tile, the
// named presets and the custom panel that switches between one colour and a
// two-colour gradient with its direction.

#include "studio/widgets/inspector/ValueBinding.h"
#include "studio/widgets/PressButton.h"
#include "engine/model/Background.h"

#include <QBrush>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo {

class ColorField;
class SegmentedTabs;
class StudioSlider;
class Switcher;

// A tile filled with a colour or a gradient, ringed while selected.
class Swatch : public PressButton {
  Q_OBJECT
 public:
  // `fill` gives the brush for the tile's inner rectangle.
  using Fill = std::function<QBrush(const QRectF& inner)>;
  Swatch(Fill fill, std::optional<QString> symbol, bool selected, std::function<void()> action,
         QWidget* parent = nullptr);
  bool selected() const { return selected_; }
  void setSelected(bool selected);
  QSize sizeHint() const override { return {38, 38}; }
  QSize minimumSizeHint() const override { return {10, 38}; }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override;

 private:
  Fill fill_;
  std::optional<QString> symbol_;
  bool selected_;
};

struct BackgroundPreset {
  QString name;
  Background bg;
  static const std::vector<BackgroundPreset>& all();
  // What its swatch shows: the gradient from bottom-leading to top-trailing, or the plain colour.
  QBrush brush(const QRectF& rect) const;
};

QColor opaqueColor(const RGBA& color);

// "Tek Renk" / "Geçişli", the colour wells and the direction slider.
class CustomBackground : public QWidget {
  Q_OBJECT
 public:
  // `sw`: the switcher whose scene colours the colour panels offer (none: no scene colours).
  CustomBackground(ValueBinding<Background> bg, Switcher* sw, QWidget* parent = nullptr);
  void refresh();
  SegmentedTabs* kindTabs() const { return kind_; }
  ColorField* firstColor() const { return first_; }
  ColorField* secondColor() const { return second_; }
  StudioSlider* direction() const { return angle_; }
  static QString angleText(double angle);

 private:
  ValueBinding<Background> bg_;
  SegmentedTabs* kind_;
  ColorField* first_;
  ColorField* second_;
  StudioSlider* angle_;
};

}  // namespace pellavo
