#include "engine/livedata/DataTokenNames.h"

#include "engine/livedata/StreamDataPaths.h"

#include <functional>
#include <utility>
#include <vector>

namespace pellavo {

using namespace Qt::StringLiterals;

namespace {

using Names = std::vector<std::pair<QString, QString>>;

// Read afresh on each call: the interface language may change while a field is open.
Names streamNames() {
  Names names;
  for (const StreamDataPath& row : streamDataPaths()) names.emplace_back(QString::fromLatin1(row.path), row.shownName());
  return names;
}

// Rewrites the path part of every "{{…}}" token (before a "|", blanks around it
// kept) through `swap`; a token without its closing "}}" ends the work.
QString rewriteTokens(const QString& text, const std::function<std::optional<QString>(const QString&)>& swap) {
  QString out;
  out.reserve(text.size());
  qsizetype from = 0;
  while (true) {
    const qsizetype start = text.indexOf(u"{{", from);
    const qsizetype end = start < 0 ? -1 : text.indexOf(u"}}", start + 2);
    if (end < 0) break;
    out += QStringView(text).mid(from, start + 2 - from);
    const QStringView inside = QStringView(text).mid(start + 2, end - start - 2);
    const qsizetype bar = inside.indexOf(u'|');
    const QStringView key = bar < 0 ? inside : inside.left(bar);
    qsizetype a = 0, b = key.size();
    while (a < b && key.at(a).isSpace()) ++a;
    while (b > a && key.at(b - 1).isSpace()) --b;
    if (const auto swapped = swap(key.mid(a, b - a).toString())) {
      out += key.left(a);
      out += *swapped;
      out += key.mid(b);
      out += inside.mid(key.size());
    } else {
      out += inside;
    }
    out += u"}}";
    from = end + 2;
  }
  out += QStringView(text).mid(from);
  return out;
}

// Paths to names (`toNames`) or names back to paths.
QString swapTokens(const QString& text, bool toNames) {
  if (!text.contains(u"{{")) return text;
  const Names names = streamNames();
  return rewriteTokens(text, [&](const QString& key) -> std::optional<QString> {
    for (const auto& [path, name] : names)
      if ((toNames ? path : name) == key) return toNames ? name : path;
    return std::nullopt;
  });
}

}  // namespace

QString tokensShown(const QString& stored) { return swapTokens(stored, true); }

QString tokensStored(const QString& shown) { return swapTokens(shown, false); }

}  // namespace pellavo
