#pragma once
// A platform logo from the brand mark table, fitted and centred in its square.

#include "studio/widgets/Appearance.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace pellavo {

// Draws mark `id` fitted into `box`. An id the table does not hold draws nothing.
void drawBrandLogo(QPainter& painter, const QRectF& box, const QString& id, std::optional<QColor> mono,
                   Appearance appearance);

class BrandLogo : public QWidget {
  Q_OBJECT
 public:
  BrandLogo(QString id, double size, std::optional<QColor> mono = std::nullopt, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString id_;
  double size_;
  std::optional<QColor> mono_;
};

}  // namespace pellavo
