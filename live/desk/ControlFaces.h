#pragma once
// The faces of the live controls: an icon, a title, an optional mini level
// meter and an alarm state, in a capsule. The split kinds add a narrow
// chevron part that opens details (a closure) or a menu; the plain kind is
// one button.

#include "studio/widgets/MeterBar.h"
#include "studio/widgets/PressButton.h"
#include "studio/widgets/SymbolSwap.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace pellavo {

struct ControlSpec {
  QString symbol;
  QString title;
  bool alarm = false;
  std::function<float()> level;  // none: no meter
  bool compact = false;
  QString help;
  std::function<void()> action;
};

// The mini meter's settings, the same in both sizes.
MeterBarLook controlMeterLook();

// The face: icon column (and, compact, the meter under the icon), then the
// title with the meter under it. A new symbol comes in with the replace
// transition.
class ControlFace : public PressButton {
  Q_OBJECT
 public:
  ControlFace(const ControlSpec& spec, bool withLevel, bool trailingInset, QWidget* parent = nullptr);
  void setSpec(const ControlSpec& spec);
  const ControlSpec& spec() const { return spec_; }
  // The meter when one is shown (not in alarm, and only with a level).
  MeterBar* meter() const { return meter_ && !meter_->isHidden() ? meter_ : nullptr; }
  double symbolSwap() const { return symbol_.progress(); }
  QSize sizeHint() const override;

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeMeter();
  double leading() const { return spec_.compact ? 11 : 12; }
  double trailing() const;

  ControlSpec spec_;
  SymbolSwap symbol_;
  bool withLevel_;
  bool extraTrailing_;
  MeterBar* meter_ = nullptr;
};

// The chevron part of a split control.
class ChevronPart : public PressButton {
  Q_OBJECT
 public:
  explicit ChevronPart(QWidget* parent = nullptr);
  void setAlarm(bool alarm);
  QSize sizeHint() const override { return {26, 34}; }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  bool alarm_ = false;
};

// The capsule around a face: red in alarm, else a faint fill and border.
class LiveControl : public QWidget {
  Q_OBJECT
 public:
  enum class Kind { split, splitMenu, plain };

  // `more` runs the chevron of a split control; `items` fills the menu of a split-menu control.
  LiveControl(Kind kind, const ControlSpec& spec, std::function<void()> more = {},
              std::function<void(QMenu&)> items = {}, QWidget* parent = nullptr);
  void setSpec(const ControlSpec& spec);
  Kind kind() const { return kind_; }
  ControlFace* face() const { return face_; }
  ChevronPart* chevron() const { return chevron_; }
  QColor dividerColor() const;
  QColor fillColor() const;
  bool borderShown() const { return !spec_.alarm; }
  // Builds the menu the chevron of a split-menu control opens.
  void fillMenu(QMenu& menu) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Kind kind_;
  ControlSpec spec_;
  std::function<void()> more_;
  std::function<void(QMenu&)> items_;
  ControlFace* face_ = nullptr;
  QWidget* divider_ = nullptr;
  ChevronPart* chevron_ = nullptr;
};

}  // namespace pellavo
