#pragma once
// The input row under a chat list: platform switches, the text field with its
// remaining-characters counter, the ready-made messages menu and the send
// button. Everything but the typed text lives in the shared ChatSender, so
// several composers agree on muted platforms, presets and the sending flag.

#include "chat/moderation/ChatSender.h"

#include <QWidget>

class QHBoxLayout;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QMenu;

namespace pellavo {

class SymbolButton;
class SendButton;

class ChatComposer : public QWidget {
  Q_OBJECT
 public:
  ChatComposer(ChatSender& sender, bool compact, QWidget* parent = nullptr);

  // Reads the sender's state again; hosts call it when accounts or chats change.
  void refresh();
  // Return in the field and the send button.
  void sendTyped();

  QLineEdit* field() const { return field_; }
  // Stands in for the field while nothing can be written, saying why.
  QLabel* notice() const { return notice_; }
  QLabel* counter() const { return counter_; }
  QAbstractButton* sendButton() const;
  SymbolButton* presetsButton() const { return presets_; }
  QList<SymbolButton*> switches() const { return switches_; }
  // The presets menu as it would open now (deleted when it closes).
  QMenu* presetsMenu();
  // Typed text, trimmed, not empty, and sending possible.
  bool ready() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void clamp();
  void rebuildSwitches();
  // The well grows to hold the notice's lines; the row grows with it.
  void fitHeight();

  ChatSender& sender_;
  bool compact_;
  QHBoxLayout* switchRow_ = nullptr;
  QList<SymbolButton*> switches_;
  QWidget* well_ = nullptr;
  QLineEdit* field_ = nullptr;
  QLabel* notice_ = nullptr;
  QLabel* counter_ = nullptr;
  SymbolButton* presets_ = nullptr;
  SendButton* send_ = nullptr;
};

}  // namespace pellavo
