/*
 * Supplies the kit texts for lenses, loads the installed ones through the base library, which is
 * handed readLens as its reader, and finds the lens that a camera layer's reference means. Plain
 * names go through a fixed title table before they are compared with the ids of the installed
 * items.
 */
#include "kits/lens/LensLibrary.h"

#include "kits/library/KitLibrary.h"
#include "support/Slug.h"
#include "support/Localized.h"

#include <QHash>

namespace pellavo {

// The texts are written out whole, so the string table check sees every one.
KitKind lensKitKind() {
  return {QStringLiteral("lens"), QStringLiteral("lenses"), QStringLiteral("lenses.json"), "[paket] mercek eklendi: ",
          [] { return localized("Mercek"); }, [] { return localized("Mercek eklenemedi."); },
          [] { return localized("Mercek okunamadı."); },
          "[mercek] kaldırıldı: ", false, "lens", "mercek",
          [](const QStringList&) { return localized("Mercek · kamerada yüzü ve elleri izler"); }, false};
}

LensLibrary::LensLibrary(QString root)
    : KitItemLibrary(std::move(root),
                     KitItemKind{lensKitKind().indexFile, QStringLiteral("[paket] mercek okunamadı, atlandı: ")},
                     &LensLibrary::readLens) {}

// An entry whose document can't be read gives no item. The asset lookup holds its own copy of the
// folder, so it doesn't depend on the entry staying alive.
std::optional<KitLensItem> LensLibrary::readLens(const KitLibraryEntry& entry) {
  const auto document = entry.readDocument();
  if (!document) return std::nullopt;
  const QString folder = entry.folder;
  return KitLensItem::parse(*document, entry.id,
                            [folder](const QString& name) { return KitLibrary::assetURL(folder, name); },
                            std::make_shared<KitReport>());
}

std::vector<Lens> LensLibrary::lenses() const {
  std::vector<Lens> out;
  for (const Ptr& item : items()) out.push_back(item->lens);
  return out;
}

// These titles bypass localized(), so the slug made from them doesn't change with the interface
// language.
std::optional<QString> LensLibrary::legacyLensTitle(const QString& name) {
  static const QHash<QString, QString> titles{
      {QStringLiteral("vision"), QStringLiteral("Model Görüşü")},
      {QStringLiteral("attention"), QStringLiteral("Dikkat Haritası")},
      {QStringLiteral("ascii"), QStringLiteral("Terminal")},
      {QStringLiteral("hologram"), QStringLiteral("Hologram")},
      {QStringLiteral("code"), QStringLiteral("Kod Bedeni")},
      {QStringLiteral("hat"), QStringLiteral("Kırmızı Şapka")},
  };
  const auto it = titles.constFind(name);
  if (it == titles.constEnd()) return std::nullopt;
  return *it;
}

// A "kit:" reference that isn't found gets no second try by title. The slash in the suffix makes
// the whole item name match, not just the end of a longer one; the first match in index order
// wins.
LensLibrary::Ptr LensLibrary::resolve(const QString& reference) const {
  if (reference.startsWith(QLatin1String("kit:"))) return item(reference);
  const auto title = legacyLensTitle(reference);
  if (!title) return nullptr;
  const QString suffix = QLatin1Char('/') + kitSlug(*title);
  for (const Ptr& lens : items())
    if (lens->lens.id.endsWith(suffix)) return lens;
  return nullptr;
}

}  // namespace pellavo
