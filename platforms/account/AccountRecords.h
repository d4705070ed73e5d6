#pragma once
// The records the maker's service sends about the account and the releases,
// the gate that stands before the studio, the sign-in phase, and the version
// comparisons the updater shares.

#include "support/Result.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>
#include <variant>

namespace pellavo {

struct AccountUser {
  QString id;
  QString email;
  QString name;
  std::optional<QString> handle{};
  std::optional<QString> avatar{};
  std::optional<QString> status{};
  std::optional<QString> statusReason{};
  std::optional<QString> role{};
  std::optional<bool> developer{};

  static Result<AccountUser> fromJson(const QJsonValue& value);
  // Absent optional members are left out.
  QJsonObject toJson() const;
  // The first character of the name (or e-mail), upper-cased; empty when both are.
  QString initial() const;
  // What the account button shows: the name, "@handle" or the e-mail.
  QString displayName() const;
  bool isRestricted() const { return status == QLatin1String("restricted"); }
  bool operator==(const AccountUser&) const = default;
};

// Role "reviewer", "admin" or "owner", exactly.
bool isReviewer(const AccountUser& user);

struct AccountRelease {
  QString version;
  std::optional<QString> build{};
  std::optional<QString> notes{};
  std::optional<QString> url{};
  std::optional<QString> sha256{};
  std::optional<int64_t> bytes{};
  std::optional<QString> minimumSystem{};
  std::optional<QString> date{};  // kept as given

  static Result<AccountRelease> fromJson(const QJsonValue& value);
  // "1.4.0 (212)", or the version alone without a build.
  QString label() const;
  bool operator==(const AccountRelease&) const = default;
};

// Whether release `a` is newer than `b` (by version, then by whole-number builds).
bool isNewerVersion(const AccountRelease& a, const AccountRelease& b);

namespace gate {
struct Suspended {
  QString reason;
  std::optional<QDateTime> until;
  bool operator==(const Suspended&) const = default;
};
struct Deleted {
  QString message;
  bool operator==(const Deleted&) const = default;
};
struct UpdateRequired {
  AccountRelease release;
  bool operator==(const UpdateRequired&) const = default;
};
struct Studio {
  bool operator==(const Studio&) const = default;
};
struct SignIn {
  bool operator==(const SignIn&) const = default;
};
struct Unreachable {
  bool operator==(const Unreachable&) const = default;
};
}  // namespace gate

using AccountGate =
    std::variant<gate::Suspended, gate::Deleted, gate::UpdateRequired, gate::Studio, gate::SignIn, gate::Unreachable>;

// The case and payload, for the log.
QString describeGate(const AccountGate& gate);

namespace phase {
struct Waiting {
  QUrl url;
  bool operator==(const Waiting&) const = default;
};
struct SignedIn {
  AccountUser user;
  bool operator==(const SignedIn&) const = default;
};
struct SignedOut {
  bool operator==(const SignedOut&) const = default;
};
struct Starting {
  bool operator==(const Starting&) const = default;
};
struct Finishing {
  bool operator==(const Finishing&) const = default;
};
}  // namespace phase

using AccountPhase = std::variant<phase::Waiting, phase::SignedIn, phase::SignedOut, phase::Starting, phase::Finishing>;

// The check-in reply. Every member may be missing.
struct HelloReply {
  struct Account {
    QString state;
    std::optional<QString> message;
    std::optional<QDateTime> until;  // an unreadable date counts as absent
  };
  std::optional<AccountUser> user;
  std::optional<Account> account;
  std::optional<AccountRelease> latest;
  std::optional<AccountRelease> minimum;

  // An empty body reads as an empty object; a member of the wrong shape fails the whole reply.
  static Result<HelloReply> fromJson(const QJsonValue& value);
};

// An internet date-time with or without fractional seconds; none for any other text.
std::optional<QDateTime> parseServiceDate(const QString& text);

// The service's failure body {"error":{"code","message"}}; none when unreadable.
struct ServiceFailure {
  QString code;
  QString message;
  static std::optional<ServiceFailure> fromBody(const QByteArray& body);
};

}  // namespace pellavo
