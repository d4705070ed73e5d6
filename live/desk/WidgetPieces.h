#pragma once
// The painted controls of the floating live window: the round icon faces of
// the header, the brand button, the start and end buttons and the
// destination chips.

#include "platforms/account/Platform.h"
#include "studio/widgets/PressButton.h"
#include "studio/widgets/SymbolSwap.h"

#include <QTimer>

#include <functional>
#include <optional>

namespace pellavo {

// A 28-point circle with a symbol: red with a white symbol in alarm. A new
// symbol comes in with the replace transition.
class IconFace : public PressButton {
  Q_OBJECT
 public:
  IconFace(QString symbol, bool alarm, QWidget* parent = nullptr);
  void setFace(const QString& symbol, bool alarm);
  const QString& symbol() const { return symbol_.name(); }
  double symbolSwap() const { return symbol_.progress(); }
  bool alarm() const { return alarm_; }
  QSize sizeHint() const override { return {28, 28}; }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  SymbolSwap symbol_;
  bool alarm_;
};

// The studio's mark in a 13 × 17 canvas: brings the studio forward.
class BrandButton : public PressButton {
  Q_OBJECT
 public:
  explicit BrandButton(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {23, 28}; }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;
};

// "Başla": ink capsule when a stream can start, faint otherwise.
class StartButton : public PressButton {
  Q_OBJECT
 public:
  explicit StartButton(QWidget* parent = nullptr);
  void setReady(bool ready);
  bool ready() const { return ready_; }
  QSize sizeHint() const override;

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  bool ready_ = false;
};

// A round stop mark that widens into a red "Bitir" pill while armed.
class EndButton : public PressButton {
  Q_OBJECT
 public:
  explicit EndButton(QWidget* parent = nullptr);
  // Arming and the timed disarming spring the pill open and shut; the second
  // press that ends the stream disarms at once (`animated` false).
  void setArmed(bool armed, bool animated = true);
  bool armed() const { return armed_; }
  // 0 the round mark … 1 the full pill.
  double armAmount() const { return armAmount_; }
  QSize sizeHint() const override;

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  void pose(double amount);
  int pillWidth() const;

  bool armed_ = false;
  double armAmount_ = 0;
};

// One destination: its glyph and a mark (failure, progress or viewers).
class DestinationChip : public PressButton {
  Q_OBJECT
 public:
  enum class Mark { none, failed, progress, viewers };
  struct State {
    Mark mark = Mark::none;
    std::optional<int64_t> viewers;
    bool wideRight = false;  // 9 points of padding on the right instead of 5
    bool selected = false;
    bool dimmed = false;     // another chip is selected
    bool operator==(const State&) const = default;
  };

  DestinationChip(Platform platform, QWidget* parent = nullptr);
  Platform platform() const { return platform_; }
  void setState(State state);
  const State& state() const { return state_; }
  // Selecting and dimming spring in and out while the chip is shown.
  double drawnOpacity() const { return 1.0 - 0.55 * dimAmount_; }
  double selectAmount() const { return selectAmount_; }
  QSize sizeHint() const override;

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  Platform platform_;
  State state_;
  QTimer spin_;
  double selectAmount_ = 0;
  double dimAmount_ = 0;
};

}  // namespace pellavo
