/*
 * Computes a report's figures from its samples and converts it to and from JSON. Writing and
 * reading share the same keys and a date form of seconds since the start of 2001 in UTC, so a
 * change to one side needs the same change on the other. Reading is all or nothing: decode parses
 * the bytes, fromJson checks each part through small typed readers, and the first bad part ends it
 * with a failure that names the part. A demo report is generated from formulas instead of a
 * broadcast.
 */
#include "live/desk/LiveReport.h"

#include "support/Localized.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QTimeZone>

#include <cmath>
#include <numbers>

namespace pellavo {

namespace {

// Zero point of the stored dates: 2001-01-02 00:00:00.5 UTC is stored as 86400.5, and earlier
// dates are negative.
const QDateTime& referenceDate() {
  static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
  return date;
}

QJsonObject countsJson(const LiveReport::Counts& counts) {
  QJsonObject o;
  for (auto it = counts.begin(); it != counts.end(); ++it) o.insert(it.key(), static_cast<qint64>(it.value()));
  return o;
}

Failure unreadable(const QString& why) { return makeFailure(localized("Yayın raporu okunamadı"), QStringLiteral("report"), why); }

// A JSON number that is a whole number a 64-bit integer holds.
std::optional<int64_t> wholeNumber(const QJsonValue& v) {
  if (!v.isDouble()) return std::nullopt;
  const double d = v.toDouble();
  // The bound lies just under 2^53, up to which a double holds every whole number exactly. So 3.0
  // is read as 3, while 3.5 is refused.
  if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9.0e15) return std::nullopt;
  return static_cast<int64_t>(d);
}

// One bad value rejects the whole map; an empty object is a valid empty count.
std::optional<LiveReport::Counts> readCounts(const QJsonValue& v) {
  if (!v.isObject()) return std::nullopt;
  LiveReport::Counts counts;
  const QJsonObject o = v.toObject();
  for (auto it = o.begin(); it != o.end(); ++it) {
    const auto n = wholeNumber(it.value());
    if (!n) return std::nullopt;
    counts.insert(it.key(), *n);
  }
  return counts;
}

// A missing key and a value of another type both give none, while an empty string is accepted.
std::optional<QString> readString(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isString()) return std::nullopt;
  return v.toString();
}

// 8-4-4-4-12 hexadecimal digits, either case, nothing around them.
std::optional<QUuid> readUuid(const QString& text) {
  if (text.size() != 36) return std::nullopt;
  for (int i = 0; i < 36; ++i) {
    const QChar c = text.at(i);
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // A character outside ASCII is replaced by 'g', which is no hexadecimal digit, so isxdigit
    // only sees values it is defined for and the text is refused.
    if (dash ? c != QLatin1Char('-') : !std::isxdigit(c.unicode() < 128 ? c.toLatin1() : 'g')) return std::nullopt;
  }
  return QUuid::fromString(text);
}

// Absent or null: none; anything but an absolute URL text: unreadable.
Result<std::optional<QUrl>> readLink(const QJsonObject& o) {
  // Two layers of result: a failure means a bad link, a success holding nothing means the row has
  // no link.
  const QJsonValue v = o.value(QLatin1String("link"));
  if (v.isUndefined() || v.isNull()) return std::optional<QUrl>();
  if (!v.isString()) return unreadable(QStringLiteral("link"));
  const QUrl url(v.toString(), QUrl::StrictMode);
  if (!url.isValid() || url.isRelative()) return unreadable(QStringLiteral("link"));
  return std::optional<QUrl>(url);
}

}  // namespace

double referenceSeconds(const QDateTime& date) { return referenceDate().msecsTo(date) / 1000.0; }

QDateTime fromReferenceSeconds(double seconds) {
  // Rounding to the nearest millisecond undoes the small error of a decimal fraction in a double;
  // cutting it off could lose a millisecond on each load.
  return referenceDate().addMSecs(static_cast<qint64>(std::llround(seconds * 1000.0)));
}

QString reportPlatformLabel(Platform platform) {
  return platform == Platform::x ? QStringLiteral("X (Twitter)") : displayName(platform);
}

QString LiveReport::Point::id() const {
  const double seconds = time.toMSecsSinceEpoch() / 1000.0;
  QString text = QString::number(seconds, 'f', QLocale::FloatingPointShortest);
  // Whole seconds get a decimal part too, so 1700000000 becomes "1700000000.0" before the dash and
  // the platform id.
  if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
  return text + QLatin1Char('-') + toString(platform);
}

// Sums the platforms within each sample. Samples without any viewer figure are left out rather
// than counted as zero, so the result can be shorter than samples and its indexes do not match
// theirs.
std::vector<int64_t> LiveReport::viewerTotals() const {
  std::vector<int64_t> totals;
  for (const Sample& s : samples)
    if (!s.viewers.isEmpty()) totals.push_back(total(s.viewers));
  return totals;
}

std::optional<int64_t> LiveReport::averageViewers() const {
  const auto totals = viewerTotals();
  if (totals.empty()) return std::nullopt;
  double all = 0;
  for (int64_t v : totals) all += static_cast<double>(v);
  // Each counted sample weighs the same, and halves round away from zero: totals of 50 and 53
  // average 51.5 and give 52.
  return static_cast<int64_t>(std::round(all / static_cast<double>(totals.size())));
}

std::optional<int64_t> LiveReport::peakViewers() const {
  const auto totals = viewerTotals();
  if (totals.empty()) return std::nullopt;
  // The highest combined audience at one moment, not the sum of each platform's best: samples of
  // 40 + 10 and 20 + 35 give 55, not 75.
  return *std::max_element(totals.begin(), totals.end());
}

int64_t LiveReport::total(const Counts& counts) {
  int64_t sum = 0;
  for (int64_t v : counts) sum += v;
  return sum;
}

// Samples carry running counts since the start, so the last one already holds the total; adding
// them up would count messages repeatedly.
int64_t LiveReport::totalMessages() const { return samples.empty() ? 0 : total(samples.back().messages); }
int64_t LiveReport::totalFollows() const { return samples.empty() ? 0 : total(samples.back().follows); }
double LiveReport::durationSeconds() const { return started.msecsTo(ended) / 1000.0; }

LiveReport LiveReport::demo(int minutes, const QDateTime& now) {
  LiveReport r;
  r.id = QUuid::createUuid();
  r.title = localized("Canlı yayın");
  r.ended = now.toUTC();
  r.started = r.ended.addSecs(-static_cast<qint64>(minutes) * 60);
  Counts messages{{QStringLiteral("youtube"), 0}, {QStringLiteral("x"), 0}};
  Counts follows = messages;
  // Six samples a minute, ten seconds apart, with both ends included: 10 minutes give 61 samples,
  // the last at 600 seconds.
  const int n = minutes * 6;
  for (int i = 0; i <= n; ++i) {
    // Progress through the broadcast, from 0 to 1, which drives the curves below.
    const double h = static_cast<double>(i) / n;
    if (i % 2 == 0) messages[QStringLiteral("youtube")] += static_cast<int64_t>(std::fabs(std::sin(21 * h)) * 2);
    if (i % 3 == 0) messages[QStringLiteral("x")] += static_cast<int64_t>(std::fabs(std::cos(17 * h)) * 2);
    if (i % 37 == 0) follows[QStringLiteral("x")] += 1;
    // The first curve rises and falls: 40 at the start, 137 halfway, 45 at the end. The second
    // climbs steadily from 10 to 70.
    Counts viewers{{QStringLiteral("youtube"),
                    static_cast<int64_t>(std::sin(std::numbers::pi * h) * 90 + 40 + std::sin(40 * h) * 8)},
                   {QStringLiteral("x"), static_cast<int64_t>(h * 60 + 10)}};
    r.samples.push_back({10 * static_cast<int64_t>(i), viewers, messages, follows});
  }
  r.platforms = {{QStringLiteral("youtube"), QStringLiteral("YouTube"), localized("Bitti"), false,
                  QUrl(QStringLiteral("https://www.youtube.com/"))},
                 {QStringLiteral("x"), QStringLiteral("X (Twitter) · Demo"), localized("Bitti"), false, std::nullopt}};
  return r;
}

QJsonObject LiveReport::toJson() const {
  QJsonArray sampleArray;
  for (const Sample& s : samples) {
    sampleArray.append(QJsonObject{{QStringLiteral("t"), static_cast<qint64>(s.t)},
                                   {QStringLiteral("viewers"), countsJson(s.viewers)},
                                   {QStringLiteral("messages"), countsJson(s.messages)},
                                   {QStringLiteral("follows"), countsJson(s.follows)}});
  }
  QJsonArray rowArray;
  for (const Row& row : platforms) {
    QJsonObject o{{QStringLiteral("platform"), row.platform},
                  {QStringLiteral("name"), row.name},
                  {QStringLiteral("result"), row.result},
                  {QStringLiteral("failed"), row.failed}};
    // The key is left out when there is no link; readLink takes its absence as none.
    if (row.link) o.insert(QStringLiteral("link"), row.link->toString(QUrl::FullyEncoded));
    rowArray.append(o);
  }
  QJsonObject o{{QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()},
                {QStringLiteral("title"), title},
                {QStringLiteral("started"), referenceSeconds(started)},
                {QStringLiteral("ended"), referenceSeconds(ended)},
                {QStringLiteral("samples"), sampleArray},
                {QStringLiteral("platforms"), rowArray}};
  if (recording) o.insert(QStringLiteral("recording"), *recording);
  return o;
}

QByteArray LiveReport::encoded() const { return QJsonDocument(toJson()).toJson(QJsonDocument::Compact); }

Result<LiveReport> LiveReport::fromJson(const QJsonObject& o) {
  LiveReport r;
  const auto idText = readString(o, "id");
  const auto id = idText ? readUuid(*idText) : std::nullopt;
  if (!id) return unreadable(QStringLiteral("id"));
  r.id = *id;
  const auto title = readString(o, "title");
  if (!title) return unreadable(QStringLiteral("title"));
  r.title = *title;
  const QJsonValue started = o.value(QLatin1String("started"));
  const QJsonValue ended = o.value(QLatin1String("ended"));
  // Dates a QDateTime cannot hold (beyond some thousands of years) make the file unreadable.
  const auto inRange = [](const QJsonValue& v) { return v.isDouble() && std::fabs(v.toDouble()) < 1.0e11; };
  if (!inRange(started) || !inRange(ended)) return unreadable(QStringLiteral("started/ended"));
  r.started = fromReferenceSeconds(started.toDouble());
  r.ended = fromReferenceSeconds(ended.toDouble());
  const QJsonValue samples = o.value(QLatin1String("samples"));
  const QJsonValue rows = o.value(QLatin1String("platforms"));
  if (!samples.isArray() || !rows.isArray()) return unreadable(QStringLiteral("samples/platforms"));
  // File order is kept without sorting; the message and follow totals rely on the latest sample
  // being last.
  for (const QJsonValue& v : samples.toArray()) {
    if (!v.isObject()) return unreadable(QStringLiteral("sample"));
    const QJsonObject s = v.toObject();
    const auto t = wholeNumber(s.value(QLatin1String("t")));
    const auto viewers = readCounts(s.value(QLatin1String("viewers")));
    const auto messages = readCounts(s.value(QLatin1String("messages")));
    const auto follows = readCounts(s.value(QLatin1String("follows")));
    if (!t || !viewers || !messages || !follows) return unreadable(QStringLiteral("sample"));
    r.samples.push_back({*t, *viewers, *messages, *follows});
  }
  for (const QJsonValue& v : rows.toArray()) {
    if (!v.isObject()) return unreadable(QStringLiteral("row"));
    const QJsonObject row = v.toObject();
    const auto platform = readString(row, "platform");
    const auto name = readString(row, "name");
    const auto result = readString(row, "result");
    const QJsonValue failed = row.value(QLatin1String("failed"));
    if (!platform || !name || !result || !failed.isBool()) return unreadable(QStringLiteral("row"));
    auto link = readLink(row);
    // Passed on unchanged, as readLink has already named the part at fault.
    if (!link) return link.failure();
    r.platforms.push_back({*platform, *name, *result, failed.toBool(), link.value()});
  }
  const QJsonValue recording = o.value(QLatin1String("recording"));
  if (recording.isString()) {
    r.recording = recording.toString();
  } else if (!recording.isUndefined() && !recording.isNull()) {
    // Absent and null both mean no recording; any other type makes the report unreadable instead
    // of being dropped silently.
    return unreadable(QStringLiteral("recording"));
  }
  return r;
}

Result<LiveReport> LiveReport::decode(const QByteArray& bytes) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  // Valid JSON whose top level is an array is refused as well, since a report is an object.
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return unreadable(error.errorString());
  return fromJson(doc.object());
}

}  // namespace pellavo
