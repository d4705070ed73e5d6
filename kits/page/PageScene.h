#pragma once
// What the page view and the page scripts share: the layout a page script
// returns, the button states the view hands back to it (compared whole: they
// key the view's cached widget pictures), the actions a page demonstrates,
// and the drawer a page item holds.

#include "platform/script/ScriptVM.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

namespace pellavo {

// Rectangles in page points, the origin at the top left, y downward.
struct PageLayout {
  QSizeF size;
  QRectF player;
  QRectF sub;
  QRectF subDone;
  QRectF seg;  // like and dislike together
  QRectF like;
  QRectF dislike;
  QRectF round;
  QRectF chat;
  QRectF list;
  QRectF inputBar;
  QRectF pill;
  QRectF send;
  QRectF focusMeta;
  QRectF focusChat;
  bool listTop = false;
  double playerRadius = 0;
  std::optional<QRectF> subArea;
  std::optional<QRectF> likeArea;
  std::optional<QRectF> subCanvas;
  bool joinedRow = false;
  bool sendNeedsText = false;
  // The object layout() returned, handed back to the script as L.
  std::shared_ptr<script::ProtectedValue> token;
};

struct PageLikeState {
  QString text;
  QString next;
  bool liked = false;
  double t = -1;
  int hover = 0;
  bool press = false;
  bool operator==(const PageLikeState&) const = default;
};

struct PageSubState {
  double t = -1;  // seconds since the click, at most 1.3; −1 before it
  bool hover = false;
  bool press = false;
  bool operator==(const PageSubState&) const = default;
};

struct PageInputState {
  QString text;
  bool caret = false;
  bool focused = false;
  bool hover = false;
  bool press = false;
  int extra = 0;  // loaded pictures among those the last input drawing asked for
  bool operator==(const PageInputState&) const = default;
};

// The actions a page demonstrates (the studio menu's page actions are the same three).
enum class PageSceneAction { like, subscribe, comment };
QString rawValue(PageSceneAction action);
// "like", "subscribe" or "comment"; none for any other text.
std::optional<PageSceneAction> pageSceneAction(const QString& raw);

// Draws a page; the page script is the one drawer there is.
class PageDrawer {
 public:
  virtual ~PageDrawer() = default;
};

}  // namespace pellavo
