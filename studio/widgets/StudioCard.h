#pragma once
// The card look: a rounded fill (raised, or elevated) behind the content and a
// border over it, either a faint top-to-bottom gradient or the active colour.

#include "studio/widgets/Appearance.h"

#include <QBrush>
#include <QColor>
#include <QWidget>

#include <optional>

class QPainter;

namespace pellavo {

struct StudioCardModifier {
  double radius = 10;
  bool elevated = false;
  std::optional<QColor> activeColor;

  QColor fill(Appearance appearance) const;
  // The border's brush over a card `height` tall, and its line width.
  QBrush borderBrush(Appearance appearance, double height) const;
  double borderWidth() const { return activeColor ? 1.5 : 1.0; }

  void paintFill(QPainter& painter, const QRectF& box, Appearance appearance) const;
  void paintBorder(QPainter& painter, const QRectF& box, Appearance appearance) const;
};

// A widget with the card look around one content widget; adds no padding.
class StudioCard : public QWidget {
  Q_OBJECT
 public:
  explicit StudioCard(StudioCardModifier look, QWidget* parent = nullptr);
  // Puts `content` on the card, filling it (the card takes ownership).
  void setContent(QWidget* content);
  void setLook(const StudioCardModifier& look);
  const StudioCardModifier& look() const { return look_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void childEvent(QChildEvent* event) override;

 private:
  StudioCardModifier look_;
  QWidget* border_ = nullptr;
};

}  // namespace pellavo
