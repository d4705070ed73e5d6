#pragma once
// What the layer inspector's sections are made of: a section over the layer
// binding that builds its controls for the layer's shape and afterwards only
// feeds them new values (so a slider keeps its drag while the scene changes
// under it), the chip button of the placement presets and the plate row, the
// preset tile with its own picture, and the small texts and option switches.

#include "platform/gfx/UiFont.h"
#include "studio/widgets/inspector/ValueBinding.h"
#include "studio/widgets/PressButton.h"
#include "studio/widgets/StudioSlider.h"
#include "engine/model/Layer.h"

#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;
class QLabel;
class QMenu;
class QVBoxLayout;

namespace pellavo {

class SwitchRow;

class LayerSectionView : public QWidget {
  Q_OBJECT
 public:
  // Reads the layer: builds anew when its shape key changed, else updates the values.
  void refresh();
  const ValueBinding<Layer>& layer() const { return layer_; }

 protected:
  LayerSectionView(ValueBinding<Layer> layer, QWidget* parent);
  // What decides which controls show; the same key keeps the controls.
  virtual QString shapeKey(const Layer& layer) const = 0;
  virtual void build(QVBoxLayout* column, const Layer& layer) = 0;
  // Runs on every later refresh with the layer read then.
  void onRefresh(std::function<void(const Layer&)> update) { updates_.push_back(std::move(update)); }
  // Reads, changes and writes the layer once.
  template <class F>
  void edit(F&& change) const {
    layer_.edit(std::forward<F>(change));
  }

 private:
  ValueBinding<Layer> layer_;
  QVBoxLayout* column_;
  QWidget* body_ = nullptr;
  QString key_;
  bool built_ = false;
  std::vector<std::function<void(const Layer&)>> updates_;
};

// A 30-point chip: symbol in ink, title on one line, on a faint rounded tile.
class ChipButton : public PressButton {
  Q_OBJECT
 public:
  ChipButton(QString symbol, const QString& title, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  QString symbol_;
};

// A pull-down menu filling its row: the choice's text in semibold, a chevron at the end.
class MenuButton : public PressButton {
  Q_OBJECT
 public:
  explicit MenuButton(QWidget* parent = nullptr);
  QMenu* menu() const { return menu_; }
  QSize sizeHint() const override;

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  QMenu* menu_;
};

// A preset tile: a picture drawn by its owner above a title, highlighted when on.
class PresetTile : public PressButton {
  Q_OBJECT
 public:
  using Picture = std::function<void(QPainter&, const QRectF& box, bool on)>;
  // `pictureHeight` 0: the picture is a symbol line of 14 points.
  PresetTile(const QString& title, Picture picture, double pictureHeight, int height, QWidget* parent = nullptr);
  void setOn(bool on);
  bool isOn() const { return on_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {10, height_}; }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  Picture picture_;
  double pictureHeight_;
  int height_;
  bool on_ = false;
};

// A wrapped note in the warning colour of its window's appearance.
QLabel* warningNote(const QString& text);
// A switch row with a secondary note beneath it.
QWidget* switchWithNote(SwitchRow* row, const QString& note);
// A column with no margins and the given spacing.
QVBoxLayout* plainColumn(QWidget* owner, int spacing);
// Equal-share grid of `columns` with the spacings given.
QWidget* tileGrid(const std::vector<QWidget*>& tiles, int columns, int hspace, int vspace);

}  // namespace pellavo
