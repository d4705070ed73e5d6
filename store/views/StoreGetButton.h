#pragma once
// The small action control of every store item: its look and help text
// follow the item's state, a caller's title may replace the state's.

#include "store/views/StoreState.h"
#include "studio/widgets/PressButton.h"

#include <optional>

namespace pellavo {

class SpinRing;

class StoreGetButton : public PressButton {
  Q_OBJECT
 public:
  StoreGetButton(StoreState state, std::optional<QString> title = std::nullopt, QWidget* parent = nullptr);
  void setState(StoreState state);
  StoreState state() const { return state_; }
  // What the label reads; empty for the cloud and the spinner.
  QString shownTitle() const;
  bool prominent() const { return state_ == StoreState::free || state_ == StoreState::update; }
  QSize sizeHint() const override;

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  StoreState state_;
  std::optional<QString> title_;
  SpinRing* spinner_ = nullptr;
};

// A get button that follows one item in the store: its state is derived
// again whenever the store changes, and a click runs the get action.
StoreGetButton* storeGetButton(StoreCenter& shop, const StoreCenter::Item& item, const StoreActions& actions,
                               QWidget* parent);

}  // namespace pellavo
