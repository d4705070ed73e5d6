#pragma once
// Asks once more before a permanent ban: whenever the model holds a line
// waiting for confirmation, a dialog over the host asks whether to ban its
// author; however it closes, the waiting line is cleared.

#include "chat/moderation/ChatModeration.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;

namespace pellavo {

class ChatBanDialog : public QDialog {
  Q_OBJECT
 public:
  ChatBanDialog(const ChatMessage& asked, QWidget* parent);
  QString title() const;
  QString message() const;
  QPushButton* banButton() const { return ban_; }
  QPushButton* cancelButton() const { return cancel_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* title_ = nullptr;
  QLabel* message_ = nullptr;
  QPushButton* ban_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

class ChatBanConfirmation : public QObject {
  Q_OBJECT
 public:
  // Lives as long as `host`.
  ChatBanConfirmation(ChatModeration& mod, QWidget* host);
  ChatBanDialog* dialog() const { return dialog_; }

 private:
  void follow();

  ChatModeration& mod_;
  QWidget* host_;
  QPointer<ChatBanDialog> dialog_;
  std::optional<ChatMessage> shown_;
};

}  // namespace pellavo
