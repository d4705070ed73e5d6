/*
 * Describes the page kind to the kit system and loads installed pages. KitItemLibrary is given the
 * index file name and readPage, which turns an index entry into a PageItem by way of
 * PageItem::parse.
 */
#include "kits/page/PageLibrary.h"

#include "kits/library/KitLibrary.h"
#include "support/Localized.h"

namespace pellavo {

// The texts are written out whole, so the string table check sees every one.
KitKind pageKitKind() {
  return {QStringLiteral("page"), QStringLiteral("pages"), QStringLiteral("pages.json"), "[paket] sayfa eklendi: ",
          [] { return localized("Sayfa"); }, [] { return localized("Sayfa eklenemedi."); },
          [] { return localized("Sayfa okunamadı."); },
          "[sayfa] kaldırıldı: ", true, "page", "sayfa",
          [](const QStringList&) { return localized("Sayfa · yayın bu sayfadaki oynatıcıya çekilir"); }, true};
}

PageLibrary::PageLibrary(QString root)
    : KitItemLibrary(std::move(root),
                     KitItemKind{pageKitKind().indexFile, QStringLiteral("[paket] sayfa okunamadı, atlandı: ")},
                     &PageLibrary::readPage) {}

std::optional<PageItem> PageLibrary::readPage(const KitLibraryEntry& entry) {
  const auto document = entry.readDocument();
  if (!document) return std::nullopt;
  const QString folder = entry.folder;
  // The report lives only for this call: an installed page that fails to parse yields nothing, and
  // its detailed findings are dropped. The resolver looks names up in the entry's own folder.
  KitReport report;
  return PageItem::parse(*document, entry.id,
                         [folder](const QString& name) { return KitLibrary::assetURL(folder, name); }, report);
}

}  // namespace pellavo
