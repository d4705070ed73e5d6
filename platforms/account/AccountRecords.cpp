#include "platforms/account/AccountRecords.h"

#include "net/api/JsonPath.h"
#include "support/JsonFile.h"
#include "support/Localized.h"
#include "support/Version.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <cmath>

namespace pellavo {

namespace {

Failure shapeFailure(const QString& detail) {
  return makeFailure(localized("Sunucudan beklenmeyen yanıt geldi."), QStringLiteral("decode"), detail);
}

// Reads members of one JSON object; the first failure sticks.
class Reader {
 public:
  explicit Reader(const QJsonValue& value, const char* what) : what_(what) {
    if (!value.isObject()) fail(QStringLiteral("not an object"));
    object_ = value.toObject();
  }
  QString text(const char* key) {
    const QJsonValue v = object_.value(QLatin1String(key));
    if (!v.isString()) fail(QStringLiteral("%1 missing or not text").arg(QLatin1String(key)));
    return v.toString();
  }
  // JSON null counts as absent.
  std::optional<QString> optionalText(const char* key) {
    const QJsonValue v = object_.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isString()) fail(QStringLiteral("%1 not text").arg(QLatin1String(key)));
    return v.toString();
  }
  std::optional<bool> optionalBool(const char* key) {
    const QJsonValue v = object_.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isBool()) fail(QStringLiteral("%1 not a flag").arg(QLatin1String(key)));
    return v.toBool();
  }
  std::optional<int64_t> optionalInt(const char* key) {
    const QJsonValue v = object_.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    const double d = v.toDouble();
    // Only whole numbers JSON carries exactly; anything past ±2^53 would not
    // even convert safely.
    constexpr double kExact = 9007199254740992.0;
    if (!v.isDouble() || !(std::abs(d) <= kExact) || d != std::trunc(d)) {
      fail(QStringLiteral("%1 not a whole number").arg(QLatin1String(key)));
      return std::nullopt;
    }
    return static_cast<int64_t>(d);
  }
  QJsonValue member(const char* key) const { return object_.value(QLatin1String(key)); }
  void fail(const QString& detail) {
    if (!failure_) failure_ = shapeFailure(QLatin1String(what_) + QStringLiteral(": ") + detail);
  }
  const std::optional<Failure>& failure() const { return failure_; }

 private:
  const char* what_;
  QJsonObject object_;
  std::optional<Failure> failure_;
};

std::optional<int64_t> wholeBuild(const std::optional<QString>& build) {
  if (!build || build->isEmpty()) return std::nullopt;
  return parseDecimalInt(*build);
}

}  // namespace

Result<AccountUser> AccountUser::fromJson(const QJsonValue& value) {
  Reader r(value, "user");
  AccountUser u;
  u.id = r.text("id");
  u.email = r.text("email");
  u.name = r.text("name");
  u.handle = r.optionalText("handle");
  u.avatar = r.optionalText("avatar");
  u.status = r.optionalText("status");
  u.statusReason = r.optionalText("statusReason");
  u.role = r.optionalText("role");
  u.developer = r.optionalBool("developer");
  if (r.failure()) return *r.failure();
  return u;
}

QJsonObject AccountUser::toJson() const {
  QJsonObject o{{QStringLiteral("id"), id}, {QStringLiteral("email"), email}, {QStringLiteral("name"), name}};
  if (handle) o.insert(QStringLiteral("handle"), *handle);
  if (avatar) o.insert(QStringLiteral("avatar"), *avatar);
  if (status) o.insert(QStringLiteral("status"), *status);
  if (statusReason) o.insert(QStringLiteral("statusReason"), *statusReason);
  if (role) o.insert(QStringLiteral("role"), *role);
  if (developer) o.insert(QStringLiteral("developer"), *developer);
  return o;
}

QString AccountUser::initial() const {
  const QString source = name.isEmpty() ? email : name;
  if (source.isEmpty()) return {};
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, source);
  const qsizetype end = graphemes.toNextBoundary();
  return appLocale().toUpper(source.left(end > 0 ? end : 1));
}

QString AccountUser::displayName() const {
  if (!name.isEmpty()) return name;
  if (handle) return QLatin1Char('@') + *handle;
  return email;
}

bool isReviewer(const AccountUser& user) {
  return user.role == QLatin1String("reviewer") || user.role == QLatin1String("admin") ||
         user.role == QLatin1String("owner");
}

Result<AccountRelease> AccountRelease::fromJson(const QJsonValue& value) {
  Reader r(value, "release");
  AccountRelease rel;
  rel.version = r.text("version");
  rel.build = r.optionalText("build");
  rel.notes = r.optionalText("notes");
  rel.url = r.optionalText("url");
  rel.sha256 = r.optionalText("sha256");
  rel.bytes = r.optionalInt("bytes");
  rel.minimumSystem = r.optionalText("minimumSystem");
  rel.date = r.optionalText("date");
  if (r.failure()) return *r.failure();
  return rel;
}

QString AccountRelease::label() const {
  if (build && !build->isEmpty()) return version + QStringLiteral(" (") + *build + QLatin1Char(')');
  return version;
}

bool isNewerVersion(const AccountRelease& a, const AccountRelease& b) {
  if (isVersionLower(b.version, a.version)) return true;
  if (isVersionLower(a.version, b.version)) return false;
  const auto ba = wholeBuild(a.build), bb = wholeBuild(b.build);
  return ba && bb && *bb < *ba;
}

QString describeGate(const AccountGate& g) {
  return std::visit(
      [](const auto& c) -> QString {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, gate::Suspended>)
          return QStringLiteral("suspended(reason: \"%1\", until: %2)")
              .arg(c.reason, c.until ? c.until->toString(Qt::ISODate) : QStringLiteral("-"));
        else if constexpr (std::is_same_v<T, gate::Deleted>)
          return QStringLiteral("deleted(\"%1\")").arg(c.message);
        else if constexpr (std::is_same_v<T, gate::UpdateRequired>)
          return QStringLiteral("updateRequired(%1)").arg(c.release.label());
        else if constexpr (std::is_same_v<T, gate::Studio>)
          return QStringLiteral("studio");
        else if constexpr (std::is_same_v<T, gate::SignIn>)
          return QStringLiteral("signIn");
        else
          return QStringLiteral("unreachable");
      },
      g);
}

std::optional<QDateTime> parseServiceDate(const QString& text) {
  // Qt::ISODateWithMs also reads a date-time without fractions; both need a full date and time.
  static const QRegularExpression shape(
      QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$)"));
  if (!shape.match(text).hasMatch()) return std::nullopt;
  QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!t.isValid()) return std::nullopt;
  return t.toUTC();
}

Result<HelloReply> HelloReply::fromJson(const QJsonValue& value) {
  Reader r(value, "hello");
  HelloReply reply;
  if (r.failure()) return *r.failure();
  auto present = [](const QJsonValue& v) { return !v.isUndefined() && !v.isNull(); };
  if (const QJsonValue v = r.member("user"); present(v)) {
    auto user = AccountUser::fromJson(v);
    if (!user) return user.failure();
    reply.user = *user;
  }
  if (const QJsonValue v = r.member("account"); present(v)) {
    Reader a(v, "account");
    Account account;
    account.state = a.text("state");
    account.message = a.optionalText("message");
    if (const auto until = a.optionalText("until")) account.until = parseServiceDate(*until);
    if (a.failure()) return *a.failure();
    reply.account = account;
  }
  for (auto [key, slot] : {std::pair{"latest", &reply.latest}, std::pair{"minimum", &reply.minimum}}) {
    if (const QJsonValue v = r.member(key); present(v)) {
      auto release = AccountRelease::fromJson(v);
      if (!release) return release.failure();
      *slot = *release;
    }
  }
  return reply;
}

std::optional<ServiceFailure> ServiceFailure::fromBody(const QByteArray& body) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonValue inner = doc.object().value(QLatin1String("error"));
  if (!inner.isObject()) return std::nullopt;
  const QJsonValue code = inner.toObject().value(QLatin1String("code"));
  const QJsonValue message = inner.toObject().value(QLatin1String("message"));
  if (!code.isString() || !message.isString()) return std::nullopt;
  return ServiceFailure{code.toString(), message.toString()};
}

}  // namespace pellavo
