#pragma once
// One viewer action as interaction scripts see it: a chat line, a paid
// support, a follow or a channel-points reward. Chat messages are converted
// here; simulated viewers and reward redemptions build the record directly.

#include "platforms/chatmessage/ChatMessage.h"
#include "engine/model/values/Graphemes.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace pellavo::interaction {

struct ViewerEvent {
  enum class Kind { message, support, follow, reward };
  struct Reward {
    QString title;
    qint64 cost = 0;
    bool operator==(const Reward&) const = default;
  };
  struct Command {
    QString name;
    QStringList args;
    bool operator==(const Command&) const = default;
  };

  Kind kind = Kind::message;
  QString id;
  QString platform;
  double time = 0;  // seconds since 1970
  QString userID;
  QString name;
  std::optional<QString> avatar;
  bool mod = false;
  bool owner = false;
  QString text;
  double points = 0;
  std::optional<QString> label;
  std::optional<Reward> reward;

  bool operator==(const ViewerEvent&) const = default;

  // None for a paid kind without a support amount.
  static std::optional<ViewerEvent> from(const ChatMessage& message);
  // US cents of a support amount.
  static double supportPoints(const ChatMessage::Support& support);
  // A reward redemption as the Twitch event path hands it in.
  static ViewerEvent twitchReward(const QString& userID, const QString& name, const QString& input,
                                  const QString& title, qint64 cost, double time);
  std::optional<Command> command() const;
  // The object handed to message(e), support(e), follow(e) and reward(e).
  QVariantMap scriptObject() const;
};

QString toString(ViewerEvent::Kind kind);
std::optional<ViewerEvent::Kind> viewerEventKindFromString(const QString& text);

// Turkish-aware lower case ("I" → "ı", "İ" → "i").
QString turkishLower(const QString& text);

}  // namespace pellavo::interaction
