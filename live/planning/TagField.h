#pragma once
// The editor of a stream's tags: each tag a removable chip, followed by a
// field in which new tags are typed. A comma, Return or leaving the field
// turns what was typed into tags: cleaned, without repeats (letter case
// ignored), and never past 15. The owner keeps the list; `changed` hands it
// every new value, and setTags shows an outside change as it is.

#include <QStringList>
#include <QWidget>

#include <functional>

class QLineEdit;

namespace pellavo {

class FlowLayout;

class TagField : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxTags = 15;

  TagField(QStringList tags, std::function<void(const QStringList&)> changed, QWidget* parent = nullptr);

  const QStringList& tags() const { return tags_; }
  void setTags(const QStringList& tags);
  QString text() const;
  // As if typed: a comma in it commits at once.
  void setText(const QString& text);
  void commit();
  // Removes every tag equal to `tag` (exact comparison).
  void remove(const QString& tag);
  // The typing field; absent (null) while the list holds 15 tags or more.
  QLineEdit* field() const { return field_; }
  bool focused() const { return focused_; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // The list after committing `text` to `tags`.
  static QStringList committed(QStringList tags, const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  void setList(QStringList tags);
  void setFocused(bool on);

  QStringList tags_;
  std::function<void(const QStringList&)> changed_;
  QWidget* inner_;
  FlowLayout* flow_;
  QLineEdit* field_ = nullptr;
  QString pending_;  // typed text kept across a rebuild
  bool focused_ = false;
};

}  // namespace pellavo
