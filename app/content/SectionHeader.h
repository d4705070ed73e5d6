#pragma once
// The 46-point header each section page puts at its top: a drag region
// behind a title block that lets the mouse through, the page's trailing
// controls, and the account slot at the end, which its section pages fill.

#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace pellavo {

class SectionHeader : public QWidget {
  Q_OBJECT
 public:
  SectionHeader(QString title, QString subtitle, QWidget* trailing = nullptr, QWidget* parent = nullptr);
  static constexpr int kHeight = 46;
  // Puts `account` (the account button) in the slot at the end; null leaves it empty.
  void setAccount(QWidget* account);
  QSize sizeHint() const override { return {640, kHeight}; }
  QString subtitle() const { return subtitle_; }
  void setSubtitle(const QString& subtitle);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString title_, subtitle_;
  QWidget* drag_;
  QHBoxLayout* row_;
};

}  // namespace pellavo
