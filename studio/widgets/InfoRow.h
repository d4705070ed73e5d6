#pragma once
// A row of a label at the leading edge, in the secondary colour, and its
// value at the trailing edge in even-width digits; the label gives way.

#include <QString>
#include <QWidget>

namespace pellavo {

class InfoRow final : public QWidget {
  Q_OBJECT
 public:
  InfoRow(const QString& label, const QString& value, QWidget* parent = nullptr);
  const QString& label() const { return label_; }
  const QString& value() const { return value_; }
  void setValue(const QString& value);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString label_;
  QString value_;
};

}  // namespace pellavo
