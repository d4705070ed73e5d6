#pragma once
// A one-row sideways scroller whose cut-off ends fade out: 22 points at the
// leading end and 30 at the trailing end, each sharp once it is reached.
// The fade is painted over the content in the panel's colour.

#include <QColor>
#include <QScrollArea>

namespace pellavo {

class FadingScroll final : public QScrollArea {
  Q_OBJECT
 public:
  static constexpr int kHeight = 24;
  static constexpr double kLeadFade = 22, kTrailFade = 30;

  explicit FadingScroll(QWidget* content, QWidget* parent = nullptr);
  void setFadeColor(const QColor& color);
  bool atStart() const { return atStart_; }
  bool atEnd() const { return atEnd_; }
  // Follows the content's frame: at the start when its leading edge is at −1 or more.
  void updateEnds();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Fade;
  Fade* fade_ = nullptr;
  QColor color_;
  bool atStart_ = true, atEnd_ = false;
};

}  // namespace pellavo
