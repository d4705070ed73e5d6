// The creator's taste: which suggestions they liked, made or rejected,
// newest first, kept in the user defaults for the design prompt.

#include "shorts/finder/ShortAI.h"

#include "support/Defaults.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

#include <QJsonArray>
#include <QJsonObject>

#include <atomic>

namespace pellavo::shorts {

namespace {


// All or nothing: one malformed entry rejects the whole list, so a caller never takes a partial
// list for the full one and writes it back. A missing key reads as undefined and fails the string
// checks; liked alone may be absent, but an explicit null is refused.
std::optional<std::vector<ShortAI::Taste>> decode(const QJsonValue& value) {
  if (!value.isArray()) return std::nullopt;
  std::vector<ShortAI::Taste> out;
  for (const QJsonValue& v : value.toArray()) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    const QJsonValue title = o.value(QStringLiteral("title")), tag = o.value(QStringLiteral("tag")),
                     why = o.value(QStringLiteral("why")), liked = o.value(QStringLiteral("liked"));
    if (!title.isString() || !tag.isString() || !why.isString() || !(liked.isUndefined() || liked.isBool()))
      return std::nullopt;
    ShortAI::Taste t{title.toString(), tag.toString(), why.toString(), std::nullopt};
    if (liked.isBool()) t.liked = liked.toBool();
    out.push_back(std::move(t));
  }
  return out;
}

// Leaves liked out when there is no judgement. Writing null instead would make decode refuse the
// whole list on the next read.
QJsonArray encode(const std::vector<ShortAI::Taste>& taste) {
  QJsonArray a;
  for (const ShortAI::Taste& t : taste) {
    QJsonObject o{{QStringLiteral("title"), t.title}, {QStringLiteral("tag"), t.tag}, {QStringLiteral("why"), t.why}};
    if (t.liked) o.insert(QStringLiteral("liked"), *t.liked);
    a.append(o);
  }
  return a;
}

// The stored taste, or none when a value is stored that does not decode:
// writing over it would lose every judgement it holds.
std::optional<std::vector<ShortAI::Taste>> stored(const Defaults& defaults) {
  const QJsonValue value = readSetting(defaults, keys::shortsTaste);
  // Nothing stored yet is an empty list rather than a failure, so the first record can be written.
  if (value.isUndefined()) return std::vector<ShortAI::Taste>{};
  std::optional<std::vector<ShortAI::Taste>> taste = decode(value);
  if (!taste) {
    static std::atomic<bool> logged{false};
    // exchange lets one caller through per process, even with several threads, so the message is
    // not repeated on each attempt.
    if (!logged.exchange(true)) logLine(QStringLiteral("[kisa] kayıtlı beğeniler okunamadı; değer olduğu gibi bırakıldı"));
  }
  return taste;
}

}  // namespace

// Unlike stored, an unreadable value simply reads as empty here, since nothing is written back.
std::vector<ShortAI::Taste> ShortTaste::load(const Defaults& defaults) {
  return decode(readSetting(defaults, keys::shortsTaste)).value_or(std::vector<ShortAI::Taste>{});
}

void ShortTaste::record(const ShortFinder::Candidate& candidate, std::optional<bool> liked, Defaults& defaults,
                        const QStringList& arguments) {
  // Command-line short runs try things out; they do not teach the taste.
  for (const QString& a : arguments)
    if (a.startsWith(QLatin1String("--short"))) return;
  std::optional<std::vector<ShortAI::Taste>> taste = stored(defaults);
  if (!taste) return;
  // Titles identify entries. Removing the old one before the insert moves a judged title to the
  // front with its new verdict and keeps it from taking two places.
  std::erase_if(*taste, [&](const ShortAI::Taste& t) { return t.title == candidate.title; });
  taste->insert(taste->begin(), ShortAI::Taste{candidate.title, candidate.kind, candidate.why, liked});
  // The newest stand first, so cutting the tail drops the oldest.
  if (taste->size() > static_cast<size_t>(kKept)) taste->resize(kKept);
  if (const Result<void> saved = writeSetting(defaults, keys::shortsTaste, encode(*taste)); !saved.ok())
    logLine(QStringLiteral("[kisa] beğeni kaydedilemedi: %1").arg(saved.failure().message));
}

// Removes the title whatever its verdict was. When nothing matches, it returns before the write
// and leaves the stored value alone.
void ShortTaste::forget(const ShortFinder::Candidate& candidate, Defaults& defaults) {
  std::optional<std::vector<ShortAI::Taste>> taste = stored(defaults);
  if (!taste) return;
  const size_t before = taste->size();
  std::erase_if(*taste, [&](const ShortAI::Taste& t) { return t.title == candidate.title; });
  if (taste->size() == before) return;
  (void)writeSetting(defaults, keys::shortsTaste, encode(*taste));
}

}  // namespace pellavo::shorts
