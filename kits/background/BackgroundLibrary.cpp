/*
 * Reads the installed animated backgrounds through the shared item library and finds the one a
 * scene means. readBackground() is handed to the base class as the step from an index entry to an
 * item. resolve() then tries exact references first and looser matches by the end of the id last.
 */
#include "kits/background/BackgroundLibrary.h"

#include "kits/library/KitLibrary.h"
#include "support/Slug.h"
#include "support/Localized.h"

#include <QHash>

#include <mutex>

namespace pellavo {

// The texts are written out whole, so the string table check sees every one.
KitKind backgroundKitKind() {
  return {QStringLiteral("background"), QStringLiteral("backgrounds"), QStringLiteral("backgrounds.json"),
          "[paket] arka plan eklendi: ", [] { return localized("Arka plan"); },
          [] { return localized("Arka plan eklenemedi."); }, [] { return localized("Arka plan okunamadı."); },
          "[arka plan] kaldırıldı: ", true, "background", "arka plan",
          [](const QStringList&) { return localized("Arka plan · sahnenin arkasında kendi kendine oynar"); }, true};
}

namespace {

// "/" + the slug of a legacy title, worked out once per title.
QString legacySuffix(const QString& title) {
  static std::mutex lock;
  static QHash<QString, QString> memo;
  {
    // The lock guards the table but is not held while the slug is worked out. Two threads may both
    // compute a new title; the second insert then writes an equal value.
    std::lock_guard guard(lock);
    if (auto it = memo.constFind(title); it != memo.constEnd()) return *it;
  }
  const QString suffix = QLatin1Char('/') + kitSlug(title);
  std::lock_guard guard(lock);
  memo.insert(title, suffix);
  return suffix;
}

}  // namespace

BackgroundLibrary::BackgroundLibrary(QString root)
    : KitItemLibrary(std::move(root),
                     KitItemKind{backgroundKitKind().indexFile,
                                 QStringLiteral("[paket] arka plan okunamadı, atlandı: ")},
                     &BackgroundLibrary::readBackground) {}

std::optional<KitBackgroundItem> BackgroundLibrary::readBackground(const KitLibraryEntry& entry) {
  const auto document = entry.readDocument();
  if (!document) return std::nullopt;
  // The folder is copied into the lambda, so the lambda does not depend on the entry staying
  // alive.
  const QString folder = entry.folder;
  return KitBackgroundItem::parse(*document, entry.id,
                                  [folder](const QString& name) { return KitLibrary::assetURL(folder, name); },
                                  std::make_shared<KitReport>());
}

// These titles are lookup keys, not display texts: resolve() turns them into slugs and compares
// them with item ids, so they must not be translated.
std::optional<QString> BackgroundLibrary::legacyMotionTitle(const QString& style) {
  static const QHash<QString, QString> titles{
      {QStringLiteral("flow"), QStringLiteral("Akış")},
      {QStringLiteral("voice"), QStringLiteral("Ses Dalgası")},
      {QStringLiteral("voiceRing"), QStringLiteral("Ses Halkası")},
      {QStringLiteral("dots"), QStringLiteral("Nokta Dalgası")},
      {QStringLiteral("topo"), QStringLiteral("Topografya")},
      {QStringLiteral("codeRain"), QStringLiteral("Kod Yağmuru")},
  };
  const auto it = titles.constFind(style);
  if (it == titles.constEnd()) return std::nullopt;
  return *it;
}

// Tries in turn the exact id, the document path, the last part of the id and the old motion style.
// An item loaded from a path is read anew at every call that gets that far and belongs to the
// caller. A null result means that nothing matched.
BackgroundLibrary::Ptr BackgroundLibrary::resolve(const Background& background) const {
  if (background.itemID)
    if (Ptr found = item(*background.itemID)) return found;
  if (background.itemPath)
    if (auto loaded = KitBackgroundItem::loadPath(*background.itemPath))
      return std::make_shared<const KitBackgroundItem>(std::move(*loaded));
  auto endingWith = [this](const QString& tail) -> Ptr {
    for (const Ptr& candidate : items())
      if (candidate->id.endsWith(tail)) return candidate;
    return nullptr;
  };
  // The same item back under another package id keeps the scene's background.
  if (background.itemID)
    if (const qsizetype slash = background.itemID->lastIndexOf(QLatin1Char('/')); slash >= 0)
      if (Ptr found = endingWith(background.itemID->mid(slash))) return found;
  const QString style = background.motion ? background.motion->style : QString();
  if (const auto title = legacyMotionTitle(style)) return endingWith(legacySuffix(*title));
  return nullptr;
}

std::optional<QString> BackgroundLibrary::documentPath(const QString& id) const {
  const auto found = entry(id);
  if (!found) return std::nullopt;
  return found->documentPath();
}

}  // namespace pellavo
