#pragma once
// The lower part of the chat screen: the attachment notice and tray, the
// message field with its add and send/stop buttons, and the model line.

#include <QPlainTextEdit>
#include <QWidget>

class QAbstractButton;
class QHBoxLayout;
class QScrollArea;

namespace pellavo {

class AgentChatPanel;
class AgentLabel;

class AgentMessageField : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit AgentMessageField(QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 signals:
  void submitted();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

class AgentChatComposer : public QWidget {
  Q_OBJECT
 public:
  explicit AgentChatComposer(AgentChatPanel& panel, QWidget* parent = nullptr);
  void refresh();

  AgentMessageField* field() const { return field_; }
  QAbstractButton* sendButton() const;
  QAbstractButton* addButton() const { return add_; }
  bool sendLit() const;
  bool trayShown() const;
  int tiles() const;
  int placeholders() const;
  QString noticeText() const;
  QString modelLine() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuildTray();
  AgentChatPanel& panel_;
  AgentLabel* notice_ = nullptr;
  QScrollArea* trayScroll_ = nullptr;
  QWidget* tray_ = nullptr;
  QHBoxLayout* trayRow_ = nullptr;
  QStringList trayKey_;
  class AgentComposerBox* box_ = nullptr;
  QAbstractButton* add_ = nullptr;
  AgentMessageField* field_ = nullptr;
  class AgentSendButton* send_ = nullptr;
  AgentLabel* model_ = nullptr;
};

}  // namespace pellavo
