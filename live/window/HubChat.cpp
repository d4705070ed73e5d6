/*
 * Forwards each chat read and write to the hub and passes the hub's four change signals on as its
 * own, so no chat state is kept here that could fall out of step.
 */
#include "live/window/HubChat.h"

#include "chat/hub/ChatHub.h"

namespace pellavo {

// The hub is held by reference, not owned, and must outlive every call made here. Qt drops the
// signal connections when either object is destroyed.
HubChat::HubChat(ChatHub& hub, QObject* parent) : WindowChat(parent), hub_(hub) {
  connect(&hub_, &ChatHub::messagesChanged, this, &WindowChat::messagesChanged);
  connect(&hub_, &ChatHub::highlightedChanged, this, &WindowChat::highlightedChanged);
  connect(&hub_, &ChatHub::statusChanged, this, &WindowChat::statusChanged);
  connect(&hub_, &ChatHub::autoAlertsChanged, this, &WindowChat::autoAlertsChanged);
}

const QList<ChatMessage>& HubChat::messages() const { return hub_.messages(); }
std::optional<ChatMessage> HubChat::highlighted() const { return hub_.highlighted(); }
void HubChat::setHighlighted(const std::optional<ChatMessage>& message) { hub_.setHighlighted(message); }
QMap<Platform, QString> HubChat::status() const { return hub_.status(); }
bool HubChat::autoAlerts() const { return hub_.autoAlerts(); }
void HubChat::setAutoAlerts(bool on) { hub_.setAutoAlerts(on); }

}  // namespace pellavo
