/*
 * Turns a store's live data into the sections of a picker. pickSections visits each source, sorts
 * every field value it examines into a ValueKind, and passes that kind to the helpers that filter
 * by mode and choose the symbol, the pick of a click and the menu. Arrays take a separate path and
 * become list rows, with a few item labels as a sample. Nothing is kept between calls: each one
 * reads the store afresh, so a changed store or search text needs a new call.
 */
#include "studio/dataviews/DataPick.h"

#include "engine/livedata/DataFormats.h"
#include "engine/livedata/ListGuesses.h"
#include "engine/livedata/LiveSnapshot.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"

#include <charconv>

namespace pellavo {

namespace {

// Every kind except number and boolean means that the value holds a QString, which the std::get
// calls below depend on.
enum class ValueKind { number, numericText, dateText, imageText, text, boolean };

// The order of the tests decides mixed cases: "2024" is numericText before a date is considered,
// and a picture address containing a date stays imageText. Whatever is neither double nor bool is
// read as QString; std::get would throw on another alternative.
ValueKind kindOf(const DataValue& value) {
  if (std::holds_alternative<double>(value)) return ValueKind::number;
  if (std::holds_alternative<bool>(value)) return ValueKind::boolean;
  const QString& text = std::get<QString>(value);
  if (readsAsNumber(text)) return ValueKind::numericText;
  if (isImageAddress(text)) return ValueKind::imageText;
  if (looksLikeDataDate(text)) return ValueKind::dateText;
  return ValueKind::text;
}

bool numeric(ValueKind k) { return k == ValueKind::number || k == ValueKind::numericText; }

// The formats a value of that kind is offered in, in menu order. A picture
// address is plain text to the formats; a date address would still be a date.
std::vector<DataFormat> offeredFormats(const DataValue& value, ValueKind kind) {
  // Numbers and booleans have to return before the date test, since std::get<QString> throws on a
  // stored double or bool.
  if (numeric(kind))
    return {DataFormat::plain, DataFormat::integer, DataFormat::two, DataFormat::compact, DataFormat::percent};
  if (kind == ValueKind::boolean) return {DataFormat::plain};
  if (looksLikeDataDate(std::get<QString>(value)))
    return {DataFormat::plain, DataFormat::date, DataFormat::dateTime, DataFormat::relative};
  return {DataFormat::plain, DataFormat::upper, DataFormat::lower};
}

QString symbolOf(const DataValue& value, ValueKind kind) {
  if (numeric(kind)) return QStringLiteral("number");
  if (kind == ValueKind::boolean) return QStringLiteral("checkmark.circle");
  // Asks the text again instead of the kind, because a picture address that also reads as a date
  // has the kind imageText.
  if (looksLikeDataDate(std::get<QString>(value))) return QStringLiteral("calendar");
  return QStringLiteral("textformat");
}

bool suits(PickMode mode, ValueKind kind) {
  switch (mode) {
    case PickMode::insert:
    case PickMode::token: return true;
    case PickMode::number: return numeric(kind);
    case PickMode::image: return kind == ValueKind::imageText;
  }
  return false;
}

// What a plain click yields. Only insert mode adapts to the kind; number mode hands back a plain
// Value, not a Metric, even though its rows are all numeric.
DataPick defaultPick(PickMode mode, const QString& path, ValueKind kind) {
  switch (mode) {
    case PickMode::insert:
      if (kind == ValueKind::imageText) return pick::Image{path};
      if (numeric(kind)) return pick::Metric{path, Metric::Display::number};
      return pick::Value{path, DataFormat::plain};
    case PickMode::image: return pick::Image{path};
    case PickMode::token:
    case PickMode::number: break;
  }
  return pick::Value{path, DataFormat::plain};
}

// Number and image modes get an empty menu, as a click there has a single meaning. In insert mode
// a numeric value has eight entries: three metric displays, then five text formats.
PickMenuItems menuOf(PickMode mode, const QString& path, const DataValue& value, ValueKind kind) {
  PickMenuItems items;
  if (mode == PickMode::token) {
    for (DataFormat f : offeredFormats(value, kind)) items.emplace_back(dataFormatLabel(f), pick::Value{path, f});
  } else if (mode == PickMode::insert) {
    if (numeric(kind)) {
      items.emplace_back(localized("Sayaç olarak"), pick::Metric{path, Metric::Display::number});
      items.emplace_back(localized("Hedef çubuğu olarak"), pick::Metric{path, Metric::Display::bar});
      items.emplace_back(localized("Halka olarak"), pick::Metric{path, Metric::Display::ring});
    }
    if (kind == ValueKind::imageText) items.emplace_back(localized("Görsel olarak"), pick::Image{path});
    for (DataFormat f : offeredFormats(value, kind))
      items.emplace_back(localized("Yazı olarak · %@", dataFormatLabel(f)), pick::Value{path, f});
  }
  return items;
}

// Up to three item labels of an array, read from the published values.
QString itemSample(const DataSources& store, const QString& arrayPath) {
  // Without a likely text member there is no sample, and the row's subtitle ends after the item
  // count.
  const std::optional<QString> member = guessTextFieldIn(store.fieldPaths(arrayPath));
  if (!member) return {};
  const int64_t count = std::min<int64_t>(store.live()->arrayCount(arrayPath), 3);
  QStringList texts;
  // Reads paths of the form array.index.member, such as items.0.title. An item without that value
  // is skipped, so the sample can hold fewer than three labels.
  for (int64_t i = 0; i < count; ++i)
    if (const auto v = store.live()->value(arrayPath + QLatin1Char('.') + QString::number(i) + QLatin1Char('.') + *member))
      texts << formatDataValue(*v, DataFormat::plain);
  return texts.isEmpty() ? QString() : QStringLiteral(" · ") + texts.join(QStringLiteral(", "));
}

// Strips spaces and tabs at both ends and keeps those inside. pickSections compares against
// lowercased text, so the result has to be lowercase too.
QString trimmedQuery(const QString& query) {
  qsizetype from = 0;
  qsizetype to = query.size();
  auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
  while (from < to && blank(query[from])) ++from;
  while (to > from && blank(query[to - 1])) --to;
  return query.mid(from, to - from).toLower();
}

}  // namespace

QString dataToken(const QString& path, DataFormat format) {
  if (format == DataFormat::plain) return QStringLiteral("{{") + path + QStringLiteral("}}");
  return QStringLiteral("{{") + path + QLatin1Char('|') + toString(format) + QStringLiteral("}}");
}

QString pickModeTitle(PickMode mode) {
  switch (mode) {
    case PickMode::insert: return localized("Canlı Veri Öğesi Ekle");
    case PickMode::token: return localized("Yazıya Canlı Veri Bağla");
    case PickMode::number: return localized("Sayısal Değer Seç");
    case PickMode::image: return localized("Canlı Görsel Seç");
  }
  return {};
}

bool readsAsNumber(const QString& text) {
  // Has to stay a named variable: begin and end point into its bytes.
  const QByteArray bytes = text.toUtf8();
  const char* begin = bytes.constData();
  const char* end = begin + bytes.size();
  if (begin == end) return false;
  // from_chars takes no plus sign; the text conversion does, once.
  if (*begin == '+') {
    // After the plus is skipped, from_chars would still accept a minus, so a second sign is
    // refused here: "+5" passes, while "+-5", "++5" and "+" do not.
    ++begin;
    if (begin == end || *begin == '+' || *begin == '-') return false;
  }
  double value = 0;
  const auto [at, error] = std::from_chars(begin, end, value);
  // The whole text must be consumed: "12 px" stops at the space and fails. A number too large for
  // a double, such as 1e999, still counts as one, because its form is right.
  return (error == std::errc() || error == std::errc::result_out_of_range) && at == end;
}

// The store keeps one text per source: "ok" after success, and any other text counts as a failure.
// No entry gives none.
SourceStatus sourceStatus(const DataSources& store, const QUuid& id) {
  const auto it = store.status().constFind(id);
  if (it == store.status().constEnd()) return SourceStatus::none;
  return *it == QLatin1String("ok") ? SourceStatus::ok : SourceStatus::failed;
}

QColor statusColor(SourceStatus status) {
  switch (status) {
    case SourceStatus::ok: return QColor::fromRgbF(0.196f, 0.843f, 0.294f);
    case SourceStatus::failed: return QColor::fromRgbF(1.0f, 0.271f, 0.227f);
    case SourceStatus::none: break;
  }
  return QColor(142, 142, 147);
}

std::vector<PickSection> pickSections(const DataSources& store, PickMode mode, const QString& query) {
  const QString search = trimmedQuery(query);
  std::vector<PickSection> sections;
  for (const DataSource& source : store.sources()) {
    PickSection section{source, sourceStatus(store, source.id), {}};
    if (mode == PickMode::insert)
      for (const auto& [path, count] : store.lists(source)) {
        // List rows are searched by path alone, not by the sample in their subtitle, and they do
        // not count towards kPickFieldRows.
        if (!search.isEmpty() && !path.toLower().contains(search)) continue;
        PickRowData row{path, QStringLiteral("list.bullet.rectangle"), std::nullopt, displayPath(path, source.key),
                        localized("Liste · %lld öğe", static_cast<long long>(count)) + itemSample(store, path), true,
                        {}, pick::List{path}};
        section.rows.push_back(std::move(row));
      }
    int fields = 0;
    for (const auto& [path, value] : store.fields(source, mode != PickMode::insert)) {
      // Counts rows added, not fields examined, so a search still finds a match that lies beyond
      // the first 150 fields.
      if (fields >= kPickFieldRows) break;
      const ValueKind kind = kindOf(value);
      if (!suits(mode, kind)) continue;
      const QString plain = formatDataValue(value, DataFormat::plain);
      // A field matches by its path or by its value as the row shows it, so the search agrees with
      // the visible subtitle.
      if (!search.isEmpty() && !path.toLower().contains(search) && !plain.toLower().contains(search)) continue;
      PickRowData row{path,
                      symbolOf(value, kind),
                      kind == ValueKind::imageText ? std::optional<QString>(std::get<QString>(value)) : std::nullopt,
                      displayPath(path, source.key),
                      plain,
                      false,
                      menuOf(mode, path, value, kind),
                      defaultPick(mode, path, kind)};
      section.rows.push_back(std::move(row));
      ++fields;
    }
    if (!section.rows.empty()) sections.push_back(std::move(section));
  }
  return sections;
}

// Each call makes a new id, so two calls give two distinct sources. The base setting is joined as
// it stands and should not end in a slash, as the path begins with one.
DataSource sampleRatesSource(const Defaults& settings) {
  const QString base = readSetting(settings, keys::dataSampleRatesBase);
  return DataSource{QUuid::createUuid(), QStringLiteral("usd"), base + QStringLiteral("/v1/latest?from=USD&to=TRY,EUR"),
                    180};
}

}  // namespace pellavo
