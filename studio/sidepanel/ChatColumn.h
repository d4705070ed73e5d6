#pragma once
// The painted column of the stage's chat lines: per line the platform logo,
// the moderator shield, the author and the body (plain text laid out with
// QTextLayout, three lines at most, the last elided) and the on-air button.
// Lines are laid out once per message and width and kept by message id.

#include "studio/widgets/Appearance.h"
#include "studio/sidepanel/StageChatLine.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

class QTextLayout;

namespace pellavo {

class ChatColumn : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMostLines = 3;
  static constexpr double kPadding = 6;  // above the first line and below the last

  explicit ChatColumn(QWidget* parent = nullptr);
  ~ChatColumn() override;

  void setMessages(const QList<StageChatLine>& messages, const std::optional<QString>& onAirID);
  int lineCount() const { return int(messages_.size()); }
  const StageChatLine& message(int line) const { return messages_[line]; }
  bool onAir(int line) const { return onAirID_ && messages_[line].id == *onAirID_; }
  // The characters laid out for a line (author and body, elided when cut).
  QString laidOutText(int line) const;
  int laidOutLines(int line) const;
  // Where the first line of text starts after the moderator's shield (0 without it).
  double firstLineIndent(int line) const;
  QRectF lineRect(int line) const;
  QRectF buttonRect(int line) const;
  int hoveredLine() const { return hover_; }
  // The total height of the lines at `width`.
  int heightFor(int width) const;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return heightFor(width); }
  QSize sizeHint() const override;

 signals:
  void onAirPressed(const StageChatLine& message);
  // A secondary click on a line, at `globalPos`.
  void menuRequested(const StageChatLine& message, const QPoint& globalPos);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct Laid {
    StageChatLine message;
    int width = -1;
    std::shared_ptr<QTextLayout> layout;
    double textHeight = 0;
    Appearance appearance = Appearance::dark;
  };
  const Laid& laid(int line, int width) const;
  double lineHeight(int line, int width) const;
  int lineAt(const QPointF& point) const;
  void setHover(int line);

  QList<StageChatLine> messages_;
  std::optional<QString> onAirID_;
  mutable QHash<QString, Laid> cache_;
  int hover_ = -1;
  int pressed_ = -1;
};

}  // namespace pellavo
