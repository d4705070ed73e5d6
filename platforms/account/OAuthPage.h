#pragma once
// The page the browser is left on after a platform sign-in on the loopback
// address, and the one answer sent on the browser's waiting connection.

#include "platforms/account/Platform.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <mutex>
#include <optional>
#include <variant>

class QTcpSocket;

namespace pellavo {

struct OAuthPage {
  struct Connected {
    std::optional<QString> name;
    std::optional<QUrl> avatar;
    bool operator==(const Connected&) const = default;
  };
  struct Failed {
    QString reason;
    bool operator==(const Failed&) const = default;
  };
  struct Declined {
    bool operator==(const Declined&) const = default;
  };
  using State = std::variant<Connected, Failed, Declined>;

  Platform platform;
  State state;

  QString title() const;
  QString message() const;
  QString buttonText() const;
  QString icon() const;
  QString hero() const;
  QString html(const QString& nonce) const;
  // The whole HTTP response with a fresh nonce in the header and the script.
  QByteArray response() const;
  QByteArray response(const QString& nonce) const;

  // Writes the six sample pages into `folder`; failures are ignored.
  static void writeSamples(const QString& folder);
};

// "&", "<", ">", '"' and "'" as entities.
QString htmlEscape(QString text);
// 22 characters of letters, digits, "-" and "_".
QString makeScriptNonce();

// The browser's connection, answered exactly once. Dropped unanswered, it
// sends the not-completed page as its last act. Any thread may answer.
class OAuthReply {
 public:
  OAuthReply(QTcpSocket* connection, Platform platform);
  ~OAuthReply();
  OAuthReply(const OAuthReply&) = delete;
  OAuthReply& operator=(const OAuthReply&) = delete;

  void send(const OAuthPage::State& state);
  Platform platform() const { return platform_; }

 private:
  QPointer<QTcpSocket> conn_;
  Platform platform_;
  std::mutex lock_;
  bool done_ = false;
};

}  // namespace pellavo
