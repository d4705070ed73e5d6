#pragma once
// A keyboard key: short text on a small rounded key, prominent (dark key,
// brighter text) or plain.

#include <QWidget>

namespace pellavo {

class KeycapBadge : public QWidget {
  Q_OBJECT
 public:
  KeycapBadge(const QString& text, bool prominent, QWidget* parent = nullptr);
  void setText(const QString& text);
  void setProminent(bool prominent);
  QString text() const { return text_; }
  bool prominent() const { return prominent_; }
  QSize sizeHint() const override;

  // Opacities of the text (white on a prominent key's black fill, else
  // primary, strong enough to read at 4.5:1 over its faint fill) and of the
  // key's fill (black when prominent, else primary).
  double textOpacity() const { return prominent_ ? 0.92 : 0.8; }
  double fillOpacity() const { return prominent_ ? 0.65 : 0.08; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  bool prominent_;
};

}  // namespace pellavo
