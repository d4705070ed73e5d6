/*
 * Reads the loosely typed JSON arguments of tool calls and builds the JSON of their answers. The
 * readers check a value's type before converting it and return an empty or absent result for a
 * wrong one, so the caller decides whether that is a refusal; draftArgument supplies the refusal
 * text itself. The scene helpers parse a document again in English, look for texts that differ
 * between the languages and sum up a parsed scene. The language is set through setKitLanguage, not
 * passed to the parser, so the lifetime of an EnglishTexts object decides which texts a parse
 * reads.
 */
#include "agent/toolserver/ToolArgs.h"

#include "kits/library/KitLibrary.h"
#include "kits/previews/KitPreview.h"
#include "engine/model/values/Graphemes.h"
#include "support/KitLanguage.h"

#include <algorithm>
#include <cmath>

#include <QJsonArray>
#include <QJsonDocument>

namespace pellavo {

QJsonObject toolText(const QString& text, bool isError) {
  const QJsonObject item{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}};
  return QJsonObject{{QStringLiteral("content"), QJsonArray{item}}, {QStringLiteral("isError"), isError}};
}

// Accepts the document as an object or as a string holding its JSON text, so {"a": 1} and "{\"a\":
// 1}" give the same result. Text that does not parse, or parses to an array, gives nothing.
std::optional<QJsonObject> documentArgument(const QJsonObject& arguments, const QString& key) {
  const QJsonValue value = arguments.value(key);
  if (value.isObject()) return value.toObject();
  if (!value.isString()) return std::nullopt;
  const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8());
  if (!document.isObject()) return std::nullopt;
  return document.object();
}

// Has three outcomes: a folder, a refusal, or neither when an optional id is absent. An id that is
// not a string counts as absent, but an unknown id is refused even where the id is optional.
DraftArgument draftArgument(const QJsonObject& arguments, bool required) {
  const QJsonValue value = arguments.value(QLatin1String("draft_id"));
  const QString id = value.isString() ? value.toString() : QString();
  if (id.isEmpty()) {
    if (!required) return {};
    return {std::nullopt,
            QStringLiteral("draft_id is required. Create one with create_draft, or find it with list_drafts.")};
  }
  if (const auto folder = KitLibrary::draftURL(id)) return {*folder, std::nullopt};
  return {std::nullopt, QStringLiteral("No draft with id \"") + id +
                            QStringLiteral("\". Use list_drafts to see the drafts on this computer.")};
}

std::optional<BilingualText> bilingualPair(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject object = value.toObject();
  const QJsonValue tr = object.value(QLatin1String("tr"));
  const QJsonValue en = object.value(QLatin1String("en"));
  if (!tr.isString() || !en.isString()) return std::nullopt;
  BilingualText pair{tr.toString().trimmed(), en.toString().trimmed()};
  // Tested after trimming, so a text of spaces alone is as good as missing and one language never
  // stands without the other.
  if (pair.tr.isEmpty() || pair.en.isEmpty()) return std::nullopt;
  return pair;
}

QStringList bilingualWords(const QString& language, const QJsonValue& tags) {
  if (!tags.isObject()) return {};
  const QJsonValue list = tags.toObject().value(language);
  if (!list.isArray()) return {};
  QStringList words;
  for (const QJsonValue& word : list.toArray()) {
    // One entry that is not a string empties the whole list, even past the eighth place, which is
    // why the loop runs on after eight words are kept.
    if (!word.isString()) return {};
    // Lower-casing comes before the cut because it can change a text's length. QString::toLower
    // ignores the locale, so "I" becomes "i" for Turkish words too.
    if (words.size() < 8) words << graphemeLeft(word.toString().toLower(), 24);
  }
  return words;
}

QString textArgument(const QJsonObject& arguments, const QString& key) {
  const QJsonValue value = arguments.value(key);
  return value.isString() ? value.toString() : QString();
}

QJsonObject imageItem(const QByteArray& jpeg) {
  return QJsonObject{{QStringLiteral("type"), QStringLiteral("image")},
                     {QStringLiteral("data"), QString::fromLatin1(jpeg.toBase64())},
                     {QStringLiteral("mimeType"), QStringLiteral("image/jpeg")}};
}

std::optional<QByteArray> previewSheet(std::vector<CaptionedPicture> frames) {
  // Caps the sheet at nine pictures by dropping the last ones: 9 stay 9, and 12 become 9. The
  // vector is a copy, so the caller's frames are untouched.
  if (frames.size() >= 10) frames.resize(9);
  return KitPreview::contactSheet(frames);
}

QJsonArray imageContent(const std::optional<QByteArray>& jpeg) {
  if (!jpeg || jpeg->isEmpty()) return {};
  return QJsonArray{imageItem(*jpeg)};
}

QJsonObject toolContent(const QJsonArray& items, bool isError) {
  return QJsonObject{{QStringLiteral("content"), items}, {QStringLiteral("isError"), isError}};
}

EnglishTexts::EnglishTexts() { setKitLanguage(QStringLiteral("en")); }
// Sets Turkish whatever was set before, so these objects must not be nested: the end of the inner
// one would end English for the outer one too.
EnglishTexts::~EnglishTexts() { setKitLanguage(QStringLiteral("tr")); }

// The returned scene is the one parsed in English; the caller's report only gains warnings that
// its own parse did not give.
std::optional<KitSceneResult> englishCheck(const QJsonValue& document, const KitBinding& binding, KitReport& report) {
  const auto english = std::make_shared<KitReport>();
  std::optional<KitSceneResult> scene;
  {
    // The inner block ends the guard right after the parse, so the language is back to Turkish
    // before the warnings are merged.
    const EnglishTexts guard;
    scene = KitSceneResult::parse(document, binding, english);
  }
  // A copy taken before the loop, because the loop adds to `report`. Path and message must both
  // match to count as known, so the same message at another path is added.
  const std::vector<KitIssue> known = report.warnings();
  for (const KitIssue& issue : english->warnings()) {
    const bool seen = std::any_of(known.begin(), known.end(), [&](const KitIssue& k) {
      return k.path == issue.path && k.message == issue.message;
    });
    if (!seen) KitObject::warning(report, issue.path, QStringLiteral("[English] ") + issue.message);
  }
  return scene;
}

// Searches to any depth: {"tr": "Merhaba", "en": "Hello"} is a difference, {"tr": "OK", "en":
// "OK"} is not. Lists are compared whole, so a different order counts. Where neither test decides,
// the search goes on inside the members.
bool hasDifferentEnglish(const QJsonValue& document) {
  if (document.isArray()) {
    const QJsonArray array = document.toArray();
    return std::any_of(array.begin(), array.end(), [](const QJsonValue& v) { return hasDifferentEnglish(v); });
  }
  if (!document.isObject()) return false;
  const QJsonObject object = document.toObject();
  const QJsonValue tr = object.value(QLatin1String("tr"));
  const QJsonValue en = object.value(QLatin1String("en"));
  if (tr.isString() && en.isString() && tr.toString() != en.toString()) return true;
  if ((tr.isArray() && en.isArray()) && tr != en) return true;
  for (auto it = object.constBegin(); it != object.constEnd(); ++it)
    if (hasDifferentEnglish(it.value())) return true;
  return false;
}

QString sceneFacts(const KitSceneResult& result) {
  QStringList parts{QString::number(result.scene.layers.size()) + QStringLiteral(" layer(s)"),
                    QString::number(result.cameras) + QStringLiteral(" camera slot(s)"),
                    QString::number(result.screens) + QStringLiteral(" screen slot(s)")};
  // A QSet has no fixed order; sorting gives the same sentence for the same scene each time.
  auto sorted = [](const QSet<QString>& names) {
    QStringList list(names.begin(), names.end());
    std::sort(list.begin(), list.end());
    return list.join(QStringLiteral(", "));
  };
  if (!result.features.isEmpty()) parts << QStringLiteral("uses: ") + sorted(result.features);
  if (!result.assets.isEmpty()) parts << QStringLiteral("assets: ") + sorted(result.assets);
  return QStringLiteral("Scene \"") + result.scene.name + QStringLiteral("\": ") + parts.join(QStringLiteral(" · ")) +
         QLatin1Char('.');
}

QString computedHeightNote(double height) {
  // Drops the fraction instead of rounding, so 119.9 reads as 119. The height must be finite and
  // fit a long long for the cast to be defined.
  return QStringLiteral(", computed ") + QString::number(static_cast<long long>(std::trunc(height))) +
         QStringLiteral(" px tall");
}

}  // namespace pellavo
