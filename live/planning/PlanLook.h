#pragma once
// Drawing pieces the planning views share: the label colour at a given
// opacity, and the tinted button of the start actions.

#include "studio/widgets/Palette.h"

#include <QAbstractButton>
#include <QColor>

#include <optional>

namespace pellavo {

class LiveCenter;
struct StreamPlan;

// Why a plan's start button cannot start it now, or nothing when it can. A
// plan goes live with its own destinations, so it may start while the main
// Go Live waits for a destination to be opened; it may not while the stream
// runs or while one of its destinations lacks its connection.
std::optional<QString> planStartProblem(const StreamPlan& plan, const LiveCenter& lc);
// The start button's state and its tooltip, which says whose destinations it starts.
void showPlanStart(QWidget& button, const StreamPlan& plan, const LiveCenter& lc);

// The full label colour (white or black) at `opacity`.
inline QColor labelTone(Appearance a, double opacity) { return Palette::primary(a, opacity / 0.85); }

// A filled button with white text on `tint`, at its ideal size.
class TintButton : public QAbstractButton {
  Q_OBJECT
 public:
  TintButton(const QString& title, QColor tint, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor tint_;
};

// A plain bordered button in the studio look ("Vazgeç", "10 dk Ertele", "Göster").
class PlainButton : public QAbstractButton {
  Q_OBJECT
 public:
  PlainButton(const QString& title, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace pellavo
