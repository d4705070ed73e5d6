/*
 * Picks the text and picture members of a list item by their names and sample values. Members are
 * tried in the order given and the first match wins; the picture test also keeps picture addresses
 * out of the text fallback.
 */
#include "engine/livedata/ListGuesses.h"

#include <QUrl>

namespace pellavo {

namespace {

bool isImageText(const DataValue& value) {
  const QString* text = std::get_if<QString>(&value);
  return text && isImageAddress(*text);
}

}  // namespace

bool isImageAddress(const QString& text) {
  if (!text.startsWith(QLatin1String("http://")) && !text.startsWith(QLatin1String("https://"))) return false;
  const QUrl url(text);
  // Only the path is examined, so a query such as "?f=a.png" does not make an address a picture.
  // Text that does not parse as a URL is searched whole.
  QString path = url.isValid() ? url.path() : text;
  path = path.toLower();
  static const char* const extensions[] = {"png", "jpg", "jpeg", "webp", "gif", "heic", "avif"};
  static const char* const words[] = {"image", "picture", "avatar", "logo", "icon", "photo", "thumb"};
  const QString last = path.section(u'/', -1);
  const qsizetype dot = last.lastIndexOf(u'.');
  if (dot > 0) {
    const QStringView ext = QStringView(last).mid(dot + 1);
    for (const char* e : extensions)
      if (ext == QLatin1String(e)) return true;
  }
  // The words may stand anywhere in the path, so a folder "/icons/" is enough.
  for (const char* w : words)
    if (path.contains(QLatin1String(w))) return true;
  return false;
}

std::optional<QString> guessTextFieldIn(const std::vector<PathValue>& members) {
  if (members.empty()) return std::nullopt;
  static const char* const preferred[] = {"name", "title", "label", "username", "ad",  "isim",
                                          "baslik", "başlık", "text", "symbol",  "code"};
  // The order of the names outranks that of the members: "name" wins over an earlier "title". Only
  // the last component is compared, so "author.name" matches, whatever the type of its value.
  for (const char* name : preferred) {
    const QString wanted = QString::fromUtf8(name);
    for (const auto& [path, value] : members) {
      const QStringList pieces = path.split(u'.', Qt::SkipEmptyParts);
      if (!pieces.isEmpty() && pieces.last().toLower() == wanted) return path;
    }
  }
  for (const auto& [path, value] : members)
    if (std::holds_alternative<QString>(value) && !isImageText(value)) return path;
  return members.front().first;
}

std::optional<QString> guessImageFieldIn(const std::vector<PathValue>& members) {
  for (const auto& [path, value] : members)
    if (isImageText(value)) return path;
  return std::nullopt;
}

}  // namespace pellavo
