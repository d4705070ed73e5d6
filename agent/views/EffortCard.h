#pragma once
// The reasoning effort of one agent: a card with the effort in words, the
// model it applies to, a stepped slider and a note; and the slider itself.

#include "agent/core/AIModels.h"

#include <QColor>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;

namespace pellavo {

struct EffortSparkle {
  QRectF circle;
  double opacity = 0;
};

// Blue to magenta, one per fifth of the range.
const std::array<QColor, 5>& effortColors();
// The colour of stop `index` among `count`.
QColor effortAccent(int index, int count);
// The sparkles of a fill of that size: the same every time for the same size.
std::vector<EffortSparkle> effortSparkles(double width, double height);

class EffortSlider : public QWidget {
  Q_OBJECT
 public:
  EffortSlider(int count, std::optional<int> index, int fallback, std::function<void(int)> set,
               QWidget* parent = nullptr);
  void setStops(int count, std::optional<int> index, int fallback);
  QSize sizeHint() const override { return {300, 30}; }

  double knobDiameter() const { return height() - 6; }
  double step() const;
  // The knob's leading edge: under the pointer while dragged, else on its stop.
  double knobX() const;
  std::optional<double> dragX() const { return dragX_; }
  // Where the knob is drawn: the pointer while dragged, on its way to its stop after a release or a change.
  double drawnKnobX() const;
  // The stop a release at pointer x chooses; none without stops.
  std::optional<int> stopForRelease(double pointerX) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  double clampedKnob(double pointerX) const;
  void glideFrom(double from);
  int count_;
  std::optional<int> index_;
  int fallback_;
  std::function<void(int)> set_;
  std::optional<double> dragX_;
  std::optional<double> glideFrom_;
  double glide_ = 1;
};

class EffortCard : public QWidget {
  Q_OBJECT
 public:
  EffortCard(AgentKind kind, AIChoiceStore& store, QString autoEffort, QWidget* parent = nullptr);

  struct State {
    QStringList efforts;
    bool automatic = true;
    int index = 0;
  };
  static State stateOf(AgentKind kind, const AIChoiceStore& store);

  EffortSlider* slider() const { return slider_; }
  QAbstractButton* resetButton() const { return reset_; }
  QString title() const;
  QString note() const;
  bool showsMaxBadge() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  AgentKind kind_;
  AIChoiceStore& store_;
  QString autoEffort_;
  State state_;
  class AgentEffortHeader* header_ = nullptr;
  EffortSlider* slider_ = nullptr;
  QAbstractButton* reset_ = nullptr;
  QWidget* badge_ = nullptr;
  class AgentLabel* note_ = nullptr;
};

}  // namespace pellavo
