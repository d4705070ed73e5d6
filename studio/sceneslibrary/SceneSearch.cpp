/*
 * Decides which scenes a search finds and words the texts that go with it. A scene is tried by its
 * own name first, then by its layers' names, through searchContains, which strips accents and then
 * searches with an ICU collator for the app locale. If that collator or search cannot be set up, a
 * plain case-insensitive search stands in. The stage keys made here tie scene ids to the
 * switcher's hidden set.
 */
#include "studio/sceneslibrary/SceneSearch.h"

#include "support/Localized.h"

#include <unicode/coll.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>

#include <memory>

namespace pellavo {

namespace {

icu::UnicodeString unicode(const QString& text) {
  return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

// One collator per thread and locale: primary strength ignores case and accents.
icu::RuleBasedCollator* primaryCollator() {
  // Kept between calls and rebuilt when the app locale's name changes. A null result tells
  // searchContains to fall back on Qt's own comparison.
  thread_local std::unique_ptr<icu::RuleBasedCollator> collator;
  thread_local QString madeFor;
  const QString locale = appLocale().name();
  if (!collator || madeFor != locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale(locale.toUtf8().constData()), status));
    auto* rules = dynamic_cast<icu::RuleBasedCollator*>(made.get());
    if (U_FAILURE(status) || !rules) return nullptr;
    // Ownership moves to `collator` only after the checks above; on the early return `made` still
    // deletes what it created.
    made.release();
    collator.reset(rules);
    collator->setStrength(icu::Collator::PRIMARY);
    madeFor = locale;
  }
  return collator.get();
}

// Drops accents so that "cerceve" finds "Çerçeve" even where the locale's
// collation ranks ç as a letter of its own; the dot of İ stays, so that
// Turkish İ/i and I/ı still pair as tr_TR pairs them.
QString withoutAccents(const QString& text) {
  const QString decomposed = text.normalized(QString::NormalizationForm_D);
  QString kept;
  kept.reserve(decomposed.size());
  for (const QChar c : decomposed)
    if (c.category() != QChar::Mark_NonSpacing || c.unicode() == 0x0307) kept.append(c);
  return kept.normalized(QString::NormalizationForm_C);
}

}  // namespace

bool searchContains(const QString& text, const QString& query) {
  if (query.isEmpty()) return true;
  if (text.isEmpty()) return false;
  icu::RuleBasedCollator* collator = primaryCollator();
  if (!collator) return text.contains(query, Qt::CaseInsensitive);
  UErrorCode status = U_ZERO_ERROR;
  icu::StringSearch search(unicode(withoutAccents(query)), unicode(withoutAccents(text)), collator, nullptr, status);
  if (U_FAILURE(status)) return text.contains(query, Qt::CaseInsensitive);
  const int32_t at = search.first(status);
  return U_SUCCESS(status) && at != USEARCH_DONE;
}

QString trimmedQuery(const QString& query) { return query.trimmed(); }

std::vector<StudioScene> filteredScenes(const std::vector<StudioScene>& scenes, const QString& query) {
  const QString q = trimmedQuery(query);
  if (q.isEmpty()) return scenes;
  std::vector<StudioScene> found;
  for (const StudioScene& scene : scenes) {
    bool match = searchContains(scene.name, q);
    for (size_t i = 0; !match && i < scene.layers.size(); ++i) match = searchContains(scene.layers[i].name, q);
    if (match) found.push_back(scene);
  }
  return found;
}

std::optional<QString> matchNote(const StudioScene& scene, const QString& query) {
  const QString q = trimmedQuery(query);
  if (q.isEmpty() || searchContains(scene.name, q)) return std::nullopt;
  // The first matching layer in list order gives the note, even when several match.
  for (const Layer& layer : scene.layers)
    if (searchContains(layer.name, q)) return localized("İçinde: %@", layer.name);
  return std::nullopt;
}

// QSet compares strings exactly, so lookups in the hidden set depend on this one form: upper case,
// no braces.
QString stageKey(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

bool isStageHidden(const QSet<QString>& hidden, const QUuid& id) { return hidden.contains(stageKey(id)); }

QString librarySubtitle(const std::vector<StudioScene>& scenes, const QSet<QString>& hidden, const QString& query) {
  if (scenes.empty()) return localized("Henüz sahne yok");
  if (!trimmedQuery(query).isEmpty()) {
    const size_t found = filteredScenes(scenes, query).size();
    return found > 0 ? localized("%lld sonuç", int64_t(found)) : localized("Sonuç yok");
  }
  int64_t shown = 0;
  // With 5 scenes of which 2 are hidden, the line reports 5 and 3.
  for (const StudioScene& scene : scenes)
    if (!isStageHidden(hidden, scene.id)) ++shown;
  return localized("%@ · %lld tanesi Önizleme'de", localized("%lld sahne", int64_t(scenes.size())), shown);
}

QString cardSubtitle(const StudioScene& scene, const std::optional<QString>& note) {
  if (note) return *note;
  if (scene.layers.empty()) return localized("Boş");
  return localized("%lld öğe", int64_t(scene.layers.size()));
}

}  // namespace pellavo
