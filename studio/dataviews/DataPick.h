#pragma once
// What the live data picker hands to its caller, and the rules by which it
// lists a store's fields: which rows a mode offers, what a click picks and
// which other uses a row's menu offers. The rules are plain functions so the
// views and their callers share one reading of a value.

#include "engine/livedata/DataSources.h"
#include "engine/model/DataContent.h"
#include "engine/model/values/DataFormat.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace pellavo {

class Defaults;

namespace pick {
// Show the value as text in a format.
struct Value {
  QString path;
  DataFormat format = DataFormat::plain;
  bool operator==(const Value&) const = default;
};
// Show the value as a metric.
struct Metric {
  QString path;
  ::pellavo::Metric::Display display = ::pellavo::Metric::Display::number;
  bool operator==(const Metric&) const = default;
};
// Use the text value as a picture address.
struct Image {
  QString path;
  bool operator==(const Image&) const = default;
};
// Show an array as a list.
struct List {
  QString path;
  bool operator==(const List&) const = default;
};
}  // namespace pick

using DataPick = std::variant<pick::Value, pick::Metric, pick::Image, pick::List>;
// Handed down to the picker's rows and menus; every caller passes the same
// function it takes clicks with.
using PickHandler = std::function<void(const DataPick&)>;

// The canonical token of a value pick: "{{path}}" or "{{path|format}}".
QString dataToken(const QString& path, DataFormat format);

enum class PickMode { insert, token, number, image };
QString pickModeTitle(PickMode mode);

// A text read whole as a double, locale-free, untrimmed ("12.5" yes, "12,5" and " 12" no).
bool readsAsNumber(const QString& text);

using PickMenuItems = std::vector<std::pair<QString, DataPick>>;

struct PickRowData {
  QString path;
  QString symbol;
  std::optional<QString> image;  // a picture address shown instead of the symbol
  QString title;
  QString subtitle;
  bool accent = false;  // list rows
  PickMenuItems menu;
  DataPick pick;
};

enum class SourceStatus { none, ok, failed };
SourceStatus sourceStatus(const DataSources& store, const QUuid& id);
// Green for ok, red for a failure, the standard gray without an entry.
QColor statusColor(SourceStatus status);

struct PickSection {
  DataSource source;
  SourceStatus status = SourceStatus::none;
  std::vector<PickRowData> rows;  // list rows first, then at most kPickFieldRows fields
};

constexpr int kPickFieldRows = 150;

// The sections the picker shows for a search text, sources in store order;
// a source with no row has no section.
std::vector<PickSection> pickSections(const DataSources& store, PickMode mode, const QString& query);

// The sample source of exchange rates; the base address comes from the
// setting "data.sampleRatesBase".
DataSource sampleRatesSource(const Defaults& settings);

}  // namespace pellavo
