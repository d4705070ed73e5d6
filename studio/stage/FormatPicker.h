#pragma once
// The output-format picker: one button per format (wide, tall, both) in a
// rounded box; a click sets the live link's format. The selected button sits
// on a raised segment that slides to the new choice. `compact` is the small
// variant the stage shows under its header.

#include "output/settings/OutputSettings.h"

#include <QWidget>

#include <vector>

class QPainter;
class QPointF;
class QColor;

namespace pellavo {

class LiveLink;
class PressButton;

// The outline of the picture a format sends (16:9, 9:16 or both side by
// side), `size` points wide around `centre`: the mark beside each format's name
// wherever a format is chosen.
void paintFormatMark(QPainter& p, OutputFormat format, const QPointF& centre, double size, const QColor& ink);

class FormatPicker : public QWidget {
  Q_OBJECT
 public:
  FormatPicker(LiveLink& live, bool compact, QWidget* parent = nullptr);

  bool compact() const { return compact_; }
  // The buttons in format order.
  const std::vector<PressButton*>& buttons() const { return buttons_; }
  OutputFormat shownFormat() const { return shown_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void follow();
  QRectF segmentFor(OutputFormat format) const;

  LiveLink& live_;
  bool compact_;
  OutputFormat shown_;
  QRectF segment_;  // where the raised segment is drawn now
  std::vector<PressButton*> buttons_;
};

}  // namespace pellavo
