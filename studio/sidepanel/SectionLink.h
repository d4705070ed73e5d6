#pragma once
// The header link of a side-panel section: its text and a small chevron in the
// secondary colour; the whole label is the hit area.

#include <QAbstractButton>

namespace pellavo {

class SectionLink : public QAbstractButton {
  Q_OBJECT
 public:
  SectionLink(const QString& text, const QString& tooltip, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace pellavo
