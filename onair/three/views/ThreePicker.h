#pragma once
// The 3D picker of the scene editor's toolbar: one row per installed 3D item
// (a click hands the item back), an empty text when there is none, and the
// button that opens the store, where 3D packages are sold. Main thread.

#include "kits/interactions/InteractionItem.h"
#include "studio/widgets/PressButton.h"
#include "support/UnsetNames.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

namespace pellavo::interaction {
class InteractionLibrary;
}

namespace pellavo::three {

// The items of `library` whose script draws in 3D, in library order.
std::vector<interaction::InteractionItem> threeItems(const interaction::InteractionLibrary& library);

class ThreePickerRow : public PressButton {
  Q_OBJECT
 public:
  ThreePickerRow(interaction::InteractionItem item, QWidget* parent = nullptr);
  const interaction::InteractionItem& item() const { return item_; }
  QSize sizeHint() const override { return {276, 46}; }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  interaction::InteractionItem item_;
};

// The store the picker's button opens, set by the studio once its window exists.
struct ThreeStoreLink {
  std::function<void()> open;

  // The members still empty, for the start-up wiring check.
  QStringList unset() const { return unsetNames({{"open", bool(open)}}); }
};

class ThreeStoreButton : public PressButton {
  Q_OBJECT
 public:
  // `openStore` opens the store where 3D packages are sold; none: the button does nothing.
  explicit ThreeStoreButton(std::function<void()> openStore, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;
};

class ThreePicker : public QWidget {
  Q_OBJECT
 public:
  // `store`, which outlives the picker, is read when its button is pressed.
  ThreePicker(std::vector<interaction::InteractionItem> items,
              std::function<void(const interaction::InteractionItem&)> pick, const ThreeStoreLink& store,
              QWidget* parent = nullptr);
  QList<ThreePickerRow*> rows() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace pellavo::three
