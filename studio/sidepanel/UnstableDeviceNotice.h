#pragma once
// The warning that a sound device keeps connecting and disconnecting: a
// symbol and the sentence with the device's name, wrapped to its full height.

#include <QWidget>

namespace pellavo {

class UnstableDeviceNotice : public QWidget {
  Q_OBJECT
 public:
  explicit UnstableDeviceNotice(const QString& name, QWidget* parent = nullptr);
  QString text() const { return text_; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRectF textBox(double width) const;
  QString text_;
};

}  // namespace pellavo
