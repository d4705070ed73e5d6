/*
 * Turns a reply body into one JSON value, spreads that value over flat maps of dotted paths, and
 * answers queries on those maps. The queries walk a whole hash, filter by path and then sort by
 * naturalLess, because a hash has no useful order of its own. Array elements are told from plain
 * fields only by a numeric path component, so an object key made of digits counts as an index too.
 */
#include "engine/livedata/FlattenJSON.h"

#include "support/Localized.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>

namespace pellavo {

// Recurses with the path so far as prefix and adds to the maps it is given, without clearing them.
// With prefix "doviz", {"rates":{"EUR":1.1},"l":[5,6]} stores doviz.rates.EUR, doviz.l.0 and
// doviz.l.1 as values and the count 2 under doviz.l.
void flattenJSON(const QJsonValue& value, const QString& prefix, DataValues& values, DataCounts& arrays) {
  switch (value.type()) {
    case QJsonValue::Object: {
      const QJsonObject object = value.toObject();
      for (auto it = object.begin(); it != object.end(); ++it)
        flattenJSON(it.value(), prefix + u'.' + it.key(), values, arrays);
      return;
    }
    case QJsonValue::Array: {
      const QJsonArray array = value.toArray();
      arrays.insert(prefix, array.size());
      // The cap limits the elements, not the count stored above: an array of 700 records 700 but
      // gives only the paths .0 to .499.
      const qsizetype n = std::min<qsizetype>(array.size(), kFlattenedElements);
      for (qsizetype i = 0; i < n; ++i) flattenJSON(array.at(i), prefix + u'.' + QString::number(i), values, arrays);
      return;
    }
    case QJsonValue::Bool: values.insert(prefix, value.toBool()); return;
    case QJsonValue::Double: values.insert(prefix, value.toDouble()); return;
    case QJsonValue::String: values.insert(prefix, value.toString()); return;
    // Null adds no entry, so its path is simply absent from the maps.
    default: return;
  }
}

bool hasIndexComponent(QStringView path) {
  // Empty pieces must be skipped, since all_of is true for an empty range and "a..b" would pass as
  // having an index.
  for (const QStringView piece : path.tokenize(u'.', Qt::SkipEmptyParts)) {
    if (std::all_of(piece.begin(), piece.end(), [](QChar c) { return c.isNumber(); })) return true;
  }
  return false;
}

QString displayPath(const QString& path, const QString& key) {
  QStringView rest = path;
  // The dot check keeps the key "dov" from cutting into "doviz.x"; a path equal to the key stays
  // whole.
  if (!key.isEmpty() && path.size() > key.size() && path.startsWith(key) && path[key.size()] == u'.')
    rest = QStringView(path).mid(key.size() + 1);
  QStringList pieces;
  for (const QStringView piece : rest.tokenize(u'.', Qt::SkipEmptyParts)) pieces << piece.toString();
  return pieces.join(QStringLiteral(" \u203A "));
}

namespace {

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

bool naturalLess(const QString& a, const QString& b) {
  // Runs of digits compare by value, the text between them case-insensitively
  // in the user's locale.
  qsizetype i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      qsizetype ei = i, ej = j;
      while (ei < a.size() && isDigit(a[ei])) ++ei;
      while (ej < b.size() && isDigit(b[ej])) ++ej;
      QStringView da = QStringView(a).mid(i, ei - i), db = QStringView(b).mid(j, ej - j);
      while (da.size() > 1 && da.front() == u'0') da = da.mid(1);
      while (db.size() > 1 && db.front() == u'0') db = db.mid(1);
      // Without leading zeros the longer run is the larger number, and runs of equal length order
      // correctly as text. No integer is formed, so long runs cannot overflow: "item2" comes
      // before "item10" because 1 digit is fewer than 2.
      if (da.size() != db.size()) return da.size() < db.size();
      if (const int c = da.compare(db)) return c < 0;
      i = ei;
      j = ej;
      continue;
    }
    qsizetype ei = i, ej = j;
    while (ei < a.size() && !isDigit(a[ei])) ++ei;
    while (ej < b.size() && !isDigit(b[ej])) ++ej;
    // When only one side stands at a digit, its text run is empty and sorts first as a prefix of
    // the other. Two equal runs are therefore never empty, and the loop always advances.
    const QString ta = a.mid(i, ei - i).toCaseFolded(), tb = b.mid(j, ej - j).toCaseFolded();
    if (ta != tb) {
      // Only the shorter text's length decides when one run is a prefix of the other.
      const qsizetype n = std::min(ta.size(), tb.size());
      if (QStringView(ta).left(n) == QStringView(tb).left(n)) return ta.size() < tb.size();
      return QString::localeAwareCompare(ta, tb) < 0;
    }
    i = ei;
    j = ej;
  }
  // At least one text is used up here; the one with less left goes first, so "a" precedes "a1".
  if ((a.size() - i) != (b.size() - j)) return (a.size() - i) < (b.size() - j);
  return a < b;  // equal but for case or leading zeros: a stable, total order
}

Result<QJsonValue> parseDataReply(const QByteArray& body) {
  // The document parser takes only objects and arrays at the top: a bare
  // scalar is read as the one element of an array around it.
  QByteArray wrapped;
  wrapped.reserve(body.size() + 2);
  wrapped.append('[').append(body).append(']');
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
  // The size check rejects what the wrapping alone would let through: an empty body becomes "[]"
  // with no element, and "1,2" becomes an array of two.
  if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1) {
    const QString detail = error.error != QJsonParseError::NoError ? error.errorString()
                                                                   : QStringLiteral("not one JSON value");
    return makeFailure(localized("Yanıt JSON değil"), QStringLiteral("json"), detail);
  }
  return document.array().at(0);
}

namespace {

// Strictly below the key: the key's own path does not count.
bool under(const QString& path, const QString& key) {
  return path.size() > key.size() && path.startsWith(key) && path[key.size()] == u'.';
}

template <class Pair>
void sortNatural(std::vector<Pair>& list) {
  std::sort(list.begin(), list.end(), [](const Pair& a, const Pair& b) { return naturalLess(a.first, b.first); });
}

}  // namespace

std::vector<PathValue> dataFields(const DataValues& values, const QString& key, bool withElements) {
  std::vector<PathValue> out;
  for (auto it = values.cbegin(); it != values.cend(); ++it) {
    if (!under(it.key(), key)) continue;
    if (!withElements && hasIndexComponent(it.key())) continue;
    out.emplace_back(it.key(), it.value());
  }
  sortNatural(out);
  return out;
}

std::vector<PathCount> dataLists(const DataCounts& arrays, const QString& key) {
  std::vector<PathCount> out;
  for (auto it = arrays.cbegin(); it != arrays.cend(); ++it) {
    // An array flattened with the bare key as its prefix has its count at the key itself, which
    // under() would miss.
    if (it.key() != key && !under(it.key(), key)) continue;
    if (it.value() <= 0 || hasIndexComponent(it.key())) continue;
    out.emplace_back(it.key(), it.value());
  }
  sortNatural(out);
  return out;
}

std::vector<PathValue> dataFieldPaths(const DataValues& values, const QString& arrayPath) {
  // The closing dot limits the match to members of element 0, so an array of plain scalars, stored
  // as "list.0", yields nothing.
  const QString element = arrayPath + QStringLiteral(".0.");
  std::vector<PathValue> out;
  for (auto it = values.cbegin(); it != values.cend(); ++it) {
    if (!it.key().startsWith(element)) continue;
    const QString relative = it.key().mid(element.size());
    // Only the relative part is tested, so the array's own path may hold an index. Of its members
    // "author.name" is kept and "tags.0" dropped.
    if (hasIndexComponent(relative)) continue;
    out.emplace_back(relative, it.value());
  }
  sortNatural(out);
  return out;
}

}  // namespace pellavo
