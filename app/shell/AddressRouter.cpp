#include "app/shell/AddressRouter.h"

#include "support/LogLine.h"

#include <QRegularExpression>
#include <QUrl>

namespace pellavo {

std::optional<RawAddress> parseRawAddress(const QString& text) {
  const qsizetype colon = text.indexOf(QLatin1Char(':'));
  if (colon <= 0) return std::nullopt;
  const QString scheme = text.left(colon);
  if (!scheme.front().isLetter() || scheme.front().unicode() > 127) return std::nullopt;
  for (const QChar c : scheme) {
    const bool ok = c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.'));
    if (!ok) return std::nullopt;
  }
  if (!QUrl(text, QUrl::StrictMode).isValid()) return std::nullopt;
  RawAddress out{scheme, std::nullopt};
  const QString rest = text.mid(colon + 1);
  if (!rest.startsWith(QLatin1String("//"))) return out;
  QString authority = rest.mid(2);
  const qsizetype end = authority.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
  if (end >= 0) authority.truncate(end);
  const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
  if (at >= 0) authority = authority.mid(at + 1);
  if (!authority.startsWith(QLatin1Char('['))) {
    const qsizetype port = authority.indexOf(QLatin1Char(':'));
    if (port >= 0) authority.truncate(port);
  }
  if (!authority.isEmpty()) out.host = authority;
  return out;
}

AddressRouter::AddressRouter(AccountModel& account, ReviewModel& review, std::function<void()> activate)
    : account_(account), review_(review), activate_(std::move(activate)), log([](const QString& line) { logLine(line); }) {}

void AddressRouter::handleAddresses(const QStringList& texts) {
  for (const QString& text : texts) {
    const auto raw = parseRawAddress(text);
    if (raw && raw->scheme == QLatin1String("pellavo")) handleURL(text);
  }
}

void AddressRouter::handleURL(const QString& text) {
  const auto raw = parseRawAddress(text);
  if (!raw) return;
  const QString host = raw->host.value_or(QString());
  log(QStringLiteral("[adres] ") + raw->scheme + QStringLiteral("://") + host);
  if (!raw->host) {
    activate_();
  } else if (host == QLatin1String("auth")) {
    account_.handleAuthURL(QUrl(text));
  } else if (host == QLatin1String("review")) {
    review_.openFromURL(QUrl(text));
  } else {
    activate_();
  }
}

QStringList addressArguments(const QStringList& arguments) {
  QStringList out;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument.startsWith(QLatin1Char('-'))) {
      if (!argument.startsWith(QLatin1String("--"))) ++i;  // "-key value": the value is a setting
      continue;
    }
    const auto raw = parseRawAddress(argument);
    if (raw && raw->scheme == QLatin1String("pellavo")) out.append(argument);
  }
  return out;
}

}  // namespace pellavo
