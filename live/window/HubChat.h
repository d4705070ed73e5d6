#pragma once
// The merged chat hub as the go-live window reads it.

#include "live/window/WindowChat.h"

namespace pellavo {

class ChatHub;

class HubChat : public WindowChat {
  Q_OBJECT
 public:
  explicit HubChat(ChatHub& hub, QObject* parent = nullptr);
  const QList<ChatMessage>& messages() const override;
  std::optional<ChatMessage> highlighted() const override;
  void setHighlighted(const std::optional<ChatMessage>& message) override;
  QMap<Platform, QString> status() const override;
  bool autoAlerts() const override;
  void setAutoAlerts(bool on) override;

 private:
  ChatHub& hub_;
};

}  // namespace pellavo
