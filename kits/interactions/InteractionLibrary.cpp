/*
 * Describes the interaction kind to the kit system and keeps the installed interactions. The base
 * class KitItemLibrary is given loadItem as its loader, which reads an entry's document and parses
 * it into an item and script; the lookups then copy out of what the base holds.
 */
#include "kits/interactions/InteractionLibrary.h"

#include "kits/library/KitLibrary.h"
#include "support/Localized.h"

namespace pellavo {

// The texts are written out whole, so the string table check sees every one.
KitKind interactionKitKind() {
  // The values are matched to KitKind's fields by position. Localized texts sit in functions, so
  // they are looked up when asked for and not when the row is built.
  return {QStringLiteral("interaction"), QStringLiteral("interactions"), QStringLiteral("interactions.json"),
          "[paket] etkileşim eklendi: ", [] { return localized("Etkileşim"); },
          [] { return localized("Etkileşim eklenemedi."); }, [] { return localized("Etkileşim okunamadı."); },
          "[etkileşim] kaldırıldı: ", true, "interaction", "etkilesim",
          [](const QStringList&) { return localized("Etkileşim · izleyiciler sohbetten katılır"); }, true};
}

}  // namespace pellavo

namespace pellavo::interaction {

InteractionLibrary::InteractionLibrary(const QString& root)
    : KitItemLibrary(root,
                     KitItemKind{interactionKitKind().indexFile,
                                 QStringLiteral("[paket] etkileşim okunamadı, atlandı: "), false, false,
                                 KitIndexWrite::always},
                     &InteractionLibrary::loadItem) {}

// Runs without the full test, so 3D scripts are not started here. The report is not consulted: an
// item with errors still loads, possibly with an empty script.
std::optional<InstalledInteraction> InteractionLibrary::loadItem(const Entry& entry) {
  const auto document = entry.readDocument();
  if (!document) return std::nullopt;
  const QString folder = entry.folder;
  const InteractionItem::AssetPath assets = [folder](const QString& name) { return KitLibrary::assetURL(folder, name); };
  KitReport report;
  auto parsed = InteractionItem::parse(*document, entry.id, &assets, report, false);
  if (!parsed) return std::nullopt;
  return InstalledInteraction{std::move(parsed->first), std::move(parsed->second)};
}

std::optional<InteractionItem> InteractionLibrary::item(const QString& id) const {
  // The qualified name is needed because this class's own item() hides the one in the base.
  if (const Ptr found = KitItemLibrary::item(id)) return found->item;
  return std::nullopt;
}

std::optional<QString> InteractionLibrary::script(const QString& id) const {
  if (const Ptr found = KitItemLibrary::item(id)) return found->script;
  return std::nullopt;
}

std::vector<InteractionItem> InteractionLibrary::items() const {
  std::vector<InteractionItem> out;
  for (const Ptr& installed : KitItemLibrary::items()) out.push_back(installed->item);
  return out;
}

}  // namespace pellavo::interaction
