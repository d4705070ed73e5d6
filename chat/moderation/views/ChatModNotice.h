#pragma once
// The one-line row that shows the moderation model's notice: a status icon,
// the text, "Geri Al" when the action can be undone, and a close button.
// Takes no room while there is no notice.

#include "chat/moderation/ChatModeration.h"

#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QPushButton;

namespace pellavo {

class SymbolButton;

class ChatModNotice : public QWidget {
  Q_OBJECT
 public:
  ChatModNotice(ChatModeration& mod, bool compact, QWidget* parent = nullptr);

  // The room the row takes opens and shuts along the snappy spring as the row
  // fades, and follows a new text's height the same way, so what lies below
  // moves with it. Off: the row fades quickly and its room comes and goes at once.
  void setSpringing(bool on) { springs_ = on; }

  QString text() const;
  bool offersUndo() const;
  QPushButton* undoButton() const { return undo_; }
  SymbolButton* closeButton() const { return close_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void follow();
  void spring();

  ChatModeration& mod_;
  QWidget* icon_ = nullptr;
  QLabel* label_ = nullptr;
  QPushButton* undo_ = nullptr;
  SymbolButton* close_ = nullptr;
  QGraphicsOpacityEffect* fade_ = nullptr;
  bool springs_ = false;
};

}  // namespace pellavo
