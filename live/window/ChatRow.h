#pragma once
// One chat line of the go-live chat panel, painted by a delegate over the
// panel's list: the platform's glyph, the event label, the author in the
// author's colour with a moderator mark, the text (always plain), and the
// moderation menu and the on-air button at the top right.

#include "platforms/chatmessage/ChatMessage.h"
#include "studio/widgets/Appearance.h"

#include <QColor>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

namespace pellavo {

// "#RRGGBB" → the author's colour; anything else: none (the primary colour).
std::optional<QColor> authorColor(const std::optional<QString>& color);

// How a row is filled: on air, event, hovered, or nothing.
enum class RowFill { onAir, event, hover, none };
RowFill rowFill(bool onAir, bool event, bool hover);
// The author's name as drawn on a row so filled over the chat panel: the
// author's colour kept at 4.5:1 against the row, else the primary colour.
QColor shownAuthorColor(const std::optional<QString>& color, RowFill fill, Appearance a);

class ChatRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  // The message of a row and whether it is the one on air.
  using MessageOf = std::function<const ChatMessage*(const QModelIndex&)>;
  using OnAir = std::function<bool(const ChatMessage&)>;

  ChatRowDelegate(MessageOf messageOf, OnAir onAir, QObject* parent = nullptr);
  void setHovered(const QModelIndex& index) { hovered_ = index; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // Where the on-air button and the menu sit in a row of `rect`.
  static QRectF onAirButton(const QRectF& rect, bool onAir);
  static QRectF menuButton(const QRectF& rect, bool onAir);

 private:
  MessageOf messageOf_;
  OnAir onAir_;
  QPersistentModelIndex hovered_;
};

}  // namespace pellavo
