#include "kits/page/PageLibrary.h"

#include "kits/library/KitKind.h"
#include "kits/library/KitLibrary.h"

namespace pellavo {

PageLibrary::PageLibrary(QString root)
    : KitItemLibrary(std::move(root),
                     KitItemKind{kitKindIndexFile(QStringLiteral("page")), QStringLiteral("[paket] sayfa okunamadı, atlandı: ")},
                     &PageLibrary::readPage) {}

std::optional<PageItem> PageLibrary::readPage(const KitLibraryEntry& entry) {
  const auto document = entry.readDocument();
  if (!document) return std::nullopt;
  const QString folder = entry.folder;
  KitReport report;
  return PageItem::parse(*document, entry.id,
                         [folder](const QString& name) { return KitLibrary::assetURL(folder, name); }, report);
}

}  // namespace pellavo
