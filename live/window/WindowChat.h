#pragma once
// What the go-live window reads and changes of the merged chat. The studio's
// chat hub stands behind it; the window's views know only this.

#include "platforms/account/Platform.h"
#include "platforms/chatmessage/ChatMessage.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <optional>

namespace pellavo {

class WindowChat : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual const QList<ChatMessage>& messages() const = 0;
  virtual std::optional<ChatMessage> highlighted() const = 0;
  virtual void setHighlighted(const std::optional<ChatMessage>& message) = 0;
  // The connection status text of each platform whose chat reader exists.
  virtual QMap<Platform, QString> status() const = 0;
  virtual bool autoAlerts() const = 0;
  virtual void setAutoAlerts(bool on) = 0;

 signals:
  void messagesChanged();
  void highlightedChanged();
  void statusChanged();
  void autoAlertsChanged();
};

// A chat that holds its own state: the window's stand-in until the hub is
// linked, the snapshots' sample chat and the tests' chat.
class HeldChat : public WindowChat {
  Q_OBJECT
 public:
  using WindowChat::WindowChat;
  const QList<ChatMessage>& messages() const override { return messages_; }
  std::optional<ChatMessage> highlighted() const override { return highlighted_; }
  void setHighlighted(const std::optional<ChatMessage>& message) override {
    if (highlighted_ == message) return;
    highlighted_ = message;
    emit highlightedChanged();
  }
  QMap<Platform, QString> status() const override { return status_; }
  bool autoAlerts() const override { return autoAlerts_; }
  void setAutoAlerts(bool on) override {
    if (autoAlerts_ == on) return;
    autoAlerts_ = on;
    emit autoAlertsChanged();
  }
  void setMessages(QList<ChatMessage> messages) {
    messages_ = std::move(messages);
    emit messagesChanged();
  }
  void post(const ChatMessage& message) {
    messages_.append(message);
    emit messagesChanged();
  }
  void setStatus(QMap<Platform, QString> status) {
    status_ = std::move(status);
    emit statusChanged();
  }

 private:
  QList<ChatMessage> messages_;
  std::optional<ChatMessage> highlighted_;
  QMap<Platform, QString> status_;
  bool autoAlerts_ = true;
};

}  // namespace pellavo
