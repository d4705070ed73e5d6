#pragma once
// The one validation engine of kit documents. Each reader fetches one field of
// a JSON object, and on a wrong or missing value records a finding with the
// field's dotted path and an English sentence for the author, then gives
// nothing so that the parser falls back to its default. Every object is closed
// with rejectUnknownFields(), so a misspelt key is reported with the keys the
// parser would have taken there.

#include "engine/model/Geometry.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace pellavo {

struct KitIssue {
  enum class Level { error, warning };
  Level level = Level::error;
  QString path;  // empty: the document as a whole
  QString message;
  bool operator==(const KitIssue&) const = default;
};

QString toString(KitIssue::Level level);

// Shared by every KitObject of one check; one thread uses it.
class KitReport {
 public:
  std::vector<KitIssue> issues;

  std::vector<KitIssue> errors() const;
  std::vector<KitIssue> warnings() const;
  bool isValid() const;
  // The verdict for the author: a first line, then one line per finding.
  QString summary() const;
};

class KitObject {
 public:
  KitObject(QJsonObject dict, QString path, std::shared_ptr<KitReport> report);

  static void issue(KitReport& report, KitIssue::Level level, const QString& path, const QString& message);
  static void error(KitReport& report, const QString& path, const QString& message);
  static void warning(KitReport& report, const QString& path, const QString& message);

  // Off until the kit tool server turns it on: plain one-language texts at
  // the bilingual keys are then errors.
  static bool requireBothLanguages();
  static void setRequireBothLanguages(bool on);
  static const std::set<QString>& bilingualTextKeys();
  static const std::set<QString>& bilingualListKeys();

  const QJsonObject& dict() const { return dict_; }
  const QString& path() const { return path_; }
  KitReport& report() const { return *report_; }
  const std::shared_ptr<KitReport>& sharedReport() const { return report_; }
  const std::set<QString>& used() const { return used_; }

  QString childPath(const QString& key) const;
  void markUsed(const QString& key) { used_.insert(key); }

  // Every reader records the key as used, present or not; JSON null counts as absent.
  std::optional<QJsonValue> value(const QString& key);
  std::optional<double> number(const QString& key, bool required, double min, double max);
  std::optional<QString> text(const QString& key, bool required, const std::optional<QStringList>& choices,
                              qsizetype maxLength);
  std::optional<KitObject> object(const QString& key, bool required);
  std::optional<std::vector<KitObject>> objects(const QString& key, bool required, qsizetype maxCount);
  std::optional<QStringList> strings(const QString& key, const std::optional<QStringList>& choices,
                                     qsizetype maxCount, qsizetype maxLength);
  std::optional<RGBA> color(const QString& key, bool required);
  std::optional<bool> boolean(const QString& key);
  void rejectUnknownFields();

  // The head a kit document opens with, read the same for every kind:
  // "kit" (this program's format), "type" (the kind's word), "name" (trimmed;
  // present but blank is an error) and "note" (the name when absent).
  struct Head {
    QString title;
    QString note;
  };
  Head readHead(const QString& type, qsizetype nameLength, qsizetype noteLength);

 private:
  void fail(const QString& key, const QString& message) { error(*report_, childPath(key), message); }

  QJsonObject dict_;
  QString path_;
  std::shared_ptr<KitReport> report_;
  std::set<QString> used_;  // QString orders by UTF-16 code units
};

// The kit document format this program reads and writes ("kit": 1).
inline constexpr int kKitFormatVersion = 1;

// Keys one keyframe track may hold, and the eases a key may name.
inline constexpr qsizetype kMaxTrackKeys = 400;
const QStringList& kitEaseNames();

// The number format of kit messages: whole numbers below 1e9 as integers
// ("0" for -0 too), everything else as "%.3g".
QString kitNumberText(double value);
// "#RGB", "#RRGGBB" or "#RRGGBBAA"; nothing else, no blanks trimmed.
std::optional<RGBA> parseHexColor(const QString& text);
// True when any scalar is a letter or a combining mark.
bool containsLetter(const QString& text);
// `text` with every "{{…}}" data token taken out.
QString withoutDataTokens(const QString& text);
// The names that may follow "|" in a data token, the empty one first.
const QStringList& kitDataFormats();

}  // namespace pellavo
