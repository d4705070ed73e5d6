#pragma once
// The floating window's chat: one painted row per message of the merged chat
// (or of one platform), kept at the newest line. A click on a row opens its
// menu: put the message on air or take it off.

#include "platforms/account/Platform.h"
#include "platforms/chatmessage/ChatMessage.h"
#include "studio/widgets/Appearance.h"

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace pellavo {

class ChatHub;

class WidgetChatModel : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit WidgetChatModel(ChatHub& hub, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  const ChatMessage& message(int row) const { return shown_.at(row); }
  const QList<ChatMessage>& shown() const { return shown_; }
  std::optional<Platform> only() const { return only_; }
  void setOnly(std::optional<Platform> only);
  bool isHighlighted(const ChatMessage& m) const;

 signals:
  // New messages joined the end of the list.
  void appended();

 private:
  void follow();
  bool passes(const ChatMessage& m) const { return !only_ || m.platform == *only_; }

  ChatHub& hub_;
  std::optional<Platform> only_;
  QList<ChatMessage> shown_;
  QString lastSeen_;  // id of the newest message of the hub the list has taken
  qsizetype seenCount_ = 0;
};

// Paints one row: glyph, kind label, moderator shield, author, text, on-air mark.
class WidgetChatDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit WidgetChatDelegate(WidgetChatModel& model, QObject* parent = nullptr);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setHoverRow(int row) { hoverRow_ = row; }
  // The colour of an author's name: a "#RRGGBB" text, else the primary colour.
  static std::optional<QColor> authorColor(const std::optional<QString>& color);
  // The author's name as drawn on a row tinted by `tint` of the primary
  // colour over the panel's fill: kept at 4.5:1 against it whatever desktop
  // shows through the fill.
  static QColor shownAuthorColor(const std::optional<QString>& color, double tint, Appearance a);

 private:
  WidgetChatModel& model_;
  int hoverRow_ = -1;
  mutable QHash<QString, QPair<int, int>> heights_;  // id → (width and look, height)
};

class WidgetChatList : public QListView {
  Q_OBJECT
 public:
  WidgetChatList(ChatHub& hub, QWidget* parent = nullptr);
  WidgetChatModel& chatModel() { return model_; }
  void setOnly(std::optional<Platform> only);
  // What a row's menu does: put the message on air, or take it off.
  void toggleOnAir(int row);
  // The menu's first item for a row.
  QString onAirTitle(int row) const;
  // The ban request of a row (the window asks for confirmation).
  std::function<void(const ChatMessage&)> ban;
  // Adds the moderation entries of a message to its menu (none without moderation).
  std::function<void(QMenu&, const ChatMessage&)> moderationItems;
  bool atBottom() const;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void openMenu(int row, const QPoint& global);
  void followNewest(bool animated);

  ChatHub& hub_;
  WidgetChatModel model_;
  WidgetChatDelegate delegate_;
  QVariantAnimation* glide_ = nullptr;
};

}  // namespace pellavo
