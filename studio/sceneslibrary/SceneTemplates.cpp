/*
 * Builds the list of scene layouts offered in the gallery and the note for each one. Packages are
 * gathered in the order built-in, store, kit library, then flattened into one choice per usable
 * item, each carrying a copy of its package so that templateNote can name it.
 */
#include "studio/sceneslibrary/SceneTemplates.h"

#include "support/Localized.h"

#include <unicode/coll.h>

#include <algorithm>
#include <iterator>
#include <memory>

namespace pellavo {

namespace {

icu::UnicodeString unicode(const QString& text) {
  return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

}  // namespace

QString packageTitle(const TemplatePackage& package) {
  const QString local = package.localeTitles.value(runningLanguage());
  return local.isEmpty() ? package.title : local;
}

std::vector<TemplateChoice> templateChoices(SceneTemplateSource& source) {
  std::vector<TemplatePackage> packages = source.storeInstalled();
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(
      icu::Collator::createInstance(icu::Locale(appLocale().name().toUtf8().constData()), status));
  if (U_SUCCESS(status)) {
    // Secondary strength ignores case but keeps accents apart, and numeric collation puts "Set 2"
    // before "Set 10". Without a collator the packages stay in the order the source gave.
    collator->setStrength(icu::Collator::SECONDARY);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    std::stable_sort(packages.begin(), packages.end(), [&](const TemplatePackage& a, const TemplatePackage& b) {
      UErrorCode s = U_ZERO_ERROR;
      return collator->compare(unicode(packageTitle(a)), unicode(packageTitle(b)), s) == UCOL_LESS;
    });
  }
  std::vector<TemplatePackage> own = source.builtIn();
  // Inserted after the sort, so the built-in packages keep their own order at the front.
  packages.insert(packages.begin(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
  for (TemplatePackage& kit : source.kitPackages()) {
    // Kit packages appended earlier in this loop are checked too, so an id repeated within the kit
    // library is also added once.
    const bool listed = std::any_of(packages.begin(), packages.end(), [&](const TemplatePackage& p) { return p.id == kit.id; });
    if (!listed) packages.push_back(std::move(kit));
  }
  static const QStringList kSkipped{"moment", "transition", "look", "lens", "background",
                                    "page", "interaction", "chat", "alert"};
  std::vector<TemplateChoice> choices;
  for (const TemplatePackage& package : packages)
    for (const TemplateItem& item : package.items)
      if (!kSkipped.contains(item.type)) choices.push_back({item, package});
  return choices;
}

QString templateNote(const TemplateChoice& choice) {
  QStringList parts;
  // A missing count and a count of 0 both leave the part out.
  if (choice.item.cameras.value_or(0) >= 1) parts << localized("%lld kamera", int64_t(*choice.item.cameras));
  if (choice.item.screens.value_or(0) >= 1) parts << localized("%lld ekran", int64_t(*choice.item.screens));
  QString note = packageTitle(choice.package);
  if (!parts.isEmpty()) note += QStringLiteral(" · ") + parts.join(QStringLiteral(", "));
  return note;
}

}  // namespace pellavo
