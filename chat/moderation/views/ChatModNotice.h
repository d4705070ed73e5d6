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

  QString text() const;
  bool offersUndo() const;
  QPushButton* undoButton() const { return undo_; }
  SymbolButton* closeButton() const { return close_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void follow();

  ChatModeration& mod_;
  QWidget* icon_ = nullptr;
  QLabel* label_ = nullptr;
  QPushButton* undo_ = nullptr;
  SymbolButton* close_ = nullptr;
  QGraphicsOpacityEffect* fade_ = nullptr;
};

}  // namespace pellavo
