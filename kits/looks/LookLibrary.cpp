/*
 * Describes the look kind to the kit system and keeps the installed looks in parsed form. The base
 * library is handed readLook, which loads an entry's document, parses it with the assets of its
 * own package and gives no look if the report holds an error. Installing or removing an entry ends
 * in forgetCubes, so cubes graded under that id are dropped.
 */
#include "kits/looks/LookLibrary.h"

#include "kits/library/KitLibrary.h"
#include "kits/looks/KitLook.h"
#include "vision/looks/LookCubes.h"
#include "support/Localized.h"

namespace pellavo {

// The texts are written out whole, so the string table check sees every one.
KitKind lookKitKind() {
  return {QStringLiteral("look"), QStringLiteral("looks"), QStringLiteral("looks.json"), "[paket] görünüm eklendi: ",
          [] { return localized("Renk görünümü"); }, [] { return localized("Görünüm eklenemedi."); },
          [] { return localized("Görünüm okunamadı."); },
          "[görünüm] kaldırıldı: ", false, "look", "gorunum",
          [](const QStringList&) { return localized("Görünüm · kamera, ekran ve görsel öğelerinin filtresi"); }, false};
}

LookLibrary::LookLibrary(QString root)
    : KitItemLibrary(std::move(root),
                     KitItemKind{lookKitKind().indexFile, QStringLiteral("[paket] görünüm okunamadı, atlandı: "),
                                 false, false, KitIndexWrite::always},
                     &LookLibrary::readLook) {}

std::optional<Look> LookLibrary::readLook(const Entry& entry) {
  const auto document = entry.readDocument();
  if (!document) return std::nullopt;
  const QString folder = entry.folder;
  // The parse gets this by address, so it has to stay alive until parse returns.
  const KitAssetLookup resolve = [folder](const QString& name) { return KitLibrary::assetURL(folder, name); };
  KitReport report;
  auto parsed = KitLook::parse(*document, entry.id, &resolve, report);
  // Measuring may add the one error after the parse decided.
  if (!parsed || !report.isValid()) return std::nullopt;
  return std::move(parsed->look);
}

std::optional<Look> LookLibrary::item(const QString& id) const {
  if (const Ptr found = KitItemLibrary::item(id)) return *found;
  return std::nullopt;
}

void LookLibrary::forgetCubes(const QString& id) {
  LookCubes& cubes = LookCubes::shared();
  // The cube cache is shared across the process; its lock is held while the entry is dropped.
  std::lock_guard guard(cubes.lock);
  cubes.forget(id);
}

}  // namespace pellavo
