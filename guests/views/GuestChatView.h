#pragma once
// The private chat with one guest, opened in a popover from the guest's tile:
// the lines oldest first with the newest in view, a field and a send button.
// While it is open the guest's lines count as read.

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QScrollArea;

namespace pellavo {

class Guest;
class GuestCenter;
class Popover;

class GuestChatView : public QWidget {
  Q_OBJECT
 public:
  GuestChatView(Guest& g, GuestCenter& gc, QWidget* parent = nullptr);

  QLineEdit* field() const { return field_; }
  QAbstractButton* sendButton() const { return send_; }
  QScrollArea* area() const { return area_; }
  // Shown under the field while the guest cannot be written to.
  QLabel* note() const { return note_; }
  // The typed line goes out: something besides white space, and a guest that is connected.
  bool canSend() const;
  void send();
  // The lines as shown, oldest first: the writer, ": " and the text.
  QStringList shownLines() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  class Lines;
  class SendButton;
  void follow();
  void refresh();
  void markRead();
  void scrollToNewest();

  QPointer<Guest> g_;
  GuestCenter& gc_;
  Lines* lines_ = nullptr;
  QScrollArea* area_ = nullptr;
  QLineEdit* field_ = nullptr;
  QLabel* counter_ = nullptr;
  QLabel* note_ = nullptr;
  QAbstractButton* send_ = nullptr;
  bool stick_ = true;  // the newest line is in view
};

// Opens the guest's chat beside `anchor`; it closes by itself when the guest leaves.
Popover* openGuestChat(QWidget* anchor, Guest& g, GuestCenter& gc);

}  // namespace pellavo
