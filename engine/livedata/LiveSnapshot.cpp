/*
 * Holds the current value map and counts behind one lock and hands out copies, so readers do their
 * number parsing and template filling without holding it. Writers raise the generation under the
 * same lock after changing the maps. The metric previews have a lock of their own and do not wait
 * for map work. The free functions work on values passed to them and take no lock.
 */
#include "engine/livedata/LiveSnapshot.h"

#include "engine/livedata/DataFormats.h"

#include <charconv>
#include <cmath>

namespace pellavo {

namespace {

bool horizontalSpace(QChar c) { return c == u' ' || c == u'\t'; }

QStringView trimmedHorizontal(QStringView s) {
  while (!s.isEmpty() && horizontalSpace(s.front())) s = s.mid(1);
  while (!s.isEmpty() && horizontalSpace(s.back())) s.chop(1);
  return s;
}

}  // namespace

void LiveSnapshot::publish(DataValues values, DataCounts arrays) {
  std::lock_guard guard(lock_);
  // The old maps are released after the lock: a reader's copy may still hold them.
  values_.swap(values);
  arrays_.swap(arrays);
  // Raised after the swap and inside the lock, so a reader that sees the new number and then
  // copies the maps gets these or later ones.
  generation_.fetch_add(1);
}

void LiveSnapshot::merge(const DataValues& entries) {
  std::lock_guard guard(lock_);
  // If a reader still shares the map, the first insert detaches it, so the reader's copy keeps its
  // old entries.
  for (auto it = entries.cbegin(); it != entries.cend(); ++it) values_.insert(it.key(), it.value());
  generation_.fetch_add(1);
}

std::optional<DataValue> LiveSnapshot::value(const QString& path) const {
  std::lock_guard guard(lock_);
  if (auto it = values_.constFind(path); it != values_.constEnd()) return *it;
  return std::nullopt;
}

std::optional<double> dataNumber(const DataValue& value) {
  if (const double* n = std::get_if<double>(&value)) return *n;
  if (const bool* b = std::get_if<bool>(&value)) return *b ? 1.0 : 0.0;
  const QStringView text = trimmedHorizontal(std::get<QString>(value));
  // Refusing empty text here is also what lets the code below read the first character.
  if (text.isEmpty() || text.size() > 64) return std::nullopt;
  const QByteArray latin = text.toLatin1();
  const char* first = latin.constData();
  const char* last = first + latin.size();
  if (*first == '+') {  // the C conversion takes a plus sign, from_chars does not
    ++first;
    // Without this check "+-5" would be read as -5 once its plus sign is skipped.
    if (first == last || *first == '-' || *first == '+') return std::nullopt;
  }
  double out = 0;
  const auto [end, error] = std::from_chars(first, last, out);
  // The number must use up the whole text: "3.5" passes, while "3,5" and "12abc" stop early and
  // give none, as does a number out of range.
  if (error != std::errc() || end != last) return std::nullopt;
  return out;
}

std::optional<double> LiveSnapshot::number(const QString& path) const {
  // value() takes and releases the lock itself; holding it here as well would lock a non-recursive
  // mutex twice.
  const auto found = value(path);
  if (!found) return std::nullopt;
  return dataNumber(*found);
}

int64_t LiveSnapshot::arrayCount(const QString& path) const {
  std::lock_guard guard(lock_);
  return arrays_.value(path, 0);
}

DataValues LiveSnapshot::values() const {
  std::lock_guard guard(lock_);
  return values_;
}

DataCounts LiveSnapshot::arrays() const {
  std::lock_guard guard(lock_);
  return arrays_;
}

// `at` marks the first character not yet copied. Each round copies the plain text before a token,
// then the token's replacement, which goes straight to the output and is not scanned again, so a
// value containing "{{" appears as it is.
QString fillDataTemplateWith(const DataValues& values, const QString& text, const QString& basePath, int row,
                             const DataFormatter& formatter) {
  static const QString open = QStringLiteral("{{");
  static const QString close = QStringLiteral("}}");
  QString out;
  out.reserve(text.size());
  qsizetype at = 0;
  while (true) {
    const qsizetype start = text.indexOf(open, at);
    if (start < 0) {
      out += QStringView(text).mid(at);
      return out;
    }
    out += QStringView(text).mid(at, start - at);
    const qsizetype end = text.indexOf(close, start + 2);
    if (end < 0) {
      out += QStringView(text).mid(start);
      return out;
    }
    const QStringView inner = QStringView(text).mid(start + 2, end - start - 2);
    QStringView pathText, formatText;
    const qsizetype bar = inner.indexOf(u'|');
    if (bar < 0) {
      pathText = inner;
    } else {
      // Empty pieces are dropped: "{{|tam}}" names the path "tam".
      const QStringView a = inner.left(bar), b = inner.mid(bar + 1);
      if (a.isEmpty()) pathText = b;
      else if (b.isEmpty()) pathText = a;
      else {
        pathText = a;
        formatText = b;
      }
    }
    pathText = trimmedHorizontal(pathText);
    formatText = trimmedHorizontal(formatText);
    // A format that does not parse falls back to plain instead of dropping the value.
    const DataFormat format = parseDataFormat(formatText).value_or(DataFormat::plain);
    if (pathText == u'#') {
      // Widened before the addition, so the largest int row does not overflow.
      out += QString::number(int64_t(row) + 1);
    } else {
      const QString path = pathText.toString();
      auto found = values.constEnd();
      // With the base "haber.items.2", "{{title}}" tries "haber.items.2.title" and then "title". A
      // null base, not an empty one, skips the first lookup.
      if (!basePath.isNull()) found = values.constFind(basePath + u'.' + path);
      if (found == values.constEnd()) found = values.constFind(path);
      if (found != values.constEnd()) out += formatter.format(*found, format);
      else out += QChar(0x2014);
    }
    at = end + 2;
  }
}

QString LiveSnapshot::fill(const QString& text, const QString& basePath, int row) const {
  if (!text.contains(QLatin1String("{{"))) return text;
  // One copy serves the whole text, so its tokens all show the same publication.
  return fillDataTemplateWith(values(), text, basePath, row);
}

void LiveSnapshot::setNudge(const QUuid& layerID, double change) {
  std::lock_guard guard(nudgesLock_);
  nudges_.insert(layerID, change);
}

std::optional<double> LiveSnapshot::takeNudge(const QUuid& layerID) {
  std::lock_guard guard(nudgesLock_);
  auto it = nudges_.find(layerID);
  if (it == nudges_.end()) return std::nullopt;
  // Copied out before erase, which invalidates the iterator. Removing the entry under the same
  // lock hands each change to one caller only.
  const double change = *it;
  nudges_.erase(it);
  return change;
}

}  // namespace pellavo
