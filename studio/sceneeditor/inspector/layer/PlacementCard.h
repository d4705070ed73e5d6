#pragma once
// "Konum ve Büyüklük": one-tap placements, the size slider and the rotation
// control of one layer in the wide layout.

#include "studio/sceneeditor/inspector/layer/SectionKit.h"

#include <QPointer>
#include <QSize>

#include <functional>
#include <optional>

namespace pellavo {

class ChipButton;
class StudioSlider;
class Switcher;

// The angle slider and the two quarter-turn buttons over an optional angle.
class RotationControl : public QWidget {
  Q_OBJECT
 public:
  // Near 0, ±90 and ±180 (strictly within 3°) snaps; otherwise whole degrees,
  // then wrapped into (−180, 180]; none for no rotation.
  static std::optional<double> snapAngle(double degrees);

  // `sw`: the switcher whose selected layers the quarter turns turn; none: the bound angle alone.
  RotationControl(ValueBinding<std::optional<double>> rotation, Switcher* sw, QWidget* parent = nullptr);
  void refresh();
  // The selected layers turn together through the switcher; without a selection the bound angle alone.
  void rotateBy(double step);
  StudioSlider* slider() const { return slider_; }
  ChipButton* left() const { return left_; }
  ChipButton* right() const { return right_; }

 private:
  ValueBinding<std::optional<double>> rotation_;
  QPointer<Switcher> sw_;
  StudioSlider* slider_;
  ChipButton* left_;
  ChipButton* right_;
};

class SimplePlacementCard : public LayerSectionView {
  Q_OBJECT
 public:
  // `picture`: the newest picture size of a source (for screen captures); none when unknown.
  using PictureSize = std::function<std::optional<QSize>(const QString& sourceID)>;
  SimplePlacementCard(ValueBinding<Layer> layer, double mx, double my, PictureSize picture, Switcher* sw,
                      QWidget* parent = nullptr);
  StudioSlider* size() const { return size_; }
  RotationControl* rotation() const { return rotation_; }
  QAbstractButton* preset(int index) const;

 protected:
  QString shapeKey(const Layer&) const override { return QStringLiteral("placement"); }
  void build(QVBoxLayout* column, const Layer& layer) override;

 private:
  double mx_;
  double my_;
  PictureSize picture_;
  Switcher* sw_;  // handed to the rotation's quarter turns
  std::vector<QAbstractButton*> presets_;
  StudioSlider* size_ = nullptr;
  RotationControl* rotation_ = nullptr;
};

}  // namespace pellavo
