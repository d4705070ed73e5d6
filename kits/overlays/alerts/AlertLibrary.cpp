/*
 * Offers the alert looks as one list and resolves the stored choice to a look that can be drawn.
 * Built-in looks are read once, at construction, while installed ones come from the base library,
 * which uses readAlert() to turn an index entry into an item. items() puts both sources together,
 * and currentLook() passes the stored id to find(), which falls back step by step. When an entry
 * is removed, itemRemoved() clears the setting if it named that entry.
 */
#include "kits/overlays/alerts/AlertLibrary.h"

#include "kits/library/KitLibrary.h"
#include "kits/overlays/assets/KitAssets.h"
#include "support/Defaults.h"
#include "support/Paths.h"
#include "support/SettingsKeys.h"
#include "support/Localized.h"

#include <QDir>

namespace pellavo {

// The texts are written out whole, so the string table check sees every one.
KitKind alertKitKind() {
  // The user-facing texts are lambdas, so localized() runs when a text is asked for and not when
  // the row is built.
  return {QStringLiteral("alert"), QStringLiteral("alerts"), QStringLiteral("alerts.json"), "[paket] uyarı eklendi: ",
          [] { return localized("Uyarı"); }, [] { return localized("Uyarı eklenemedi."); },
          [] { return localized("Uyarı okunamadı."); },
          "[uyarı] kaldırıldı: ", true, "alert", "uyari",
          [](const QStringList&) { return localized("Uyarı · takip, abonelik ve bağışlarda yayında çıkar"); }, true};
}

AlertLibrary::AlertLibrary(Defaults& defaults)
    : AlertLibrary(defaults, QDir(Paths::resourcesDir()).filePath(QStringLiteral("Alerts")), KitLibrary::rootURL()) {}

AlertLibrary::AlertLibrary(Defaults& defaults, const QString& builtinFolder, const QString& root)
    : KitItemLibrary(root,
                     KitItemKind{alertKitKind().indexFile, QStringLiteral("[paket] uyarı okunamadı, atlandı: "), false,
                                 false, KitIndexWrite::always},
                     &AlertLibrary::readAlert),
      defaults_(defaults),
      builtins_(readBuiltinItems<AlertItem>(builtinFolder, QStringLiteral("alert.json"), QStringLiteral("builtin:alert/"),
                                            QStringLiteral("[uyarı] uygulamanın uyarısı okunamadı: "), &AlertItem::parse)) {}

// Static, so it needs no member of the library. The report is local: a failed parse comes out as
// none, without its reasons.
std::optional<AlertItem> AlertLibrary::readAlert(const Entry& entry) {
  const auto document = entry.readDocument();
  if (!document) return std::nullopt;
  const QString folder = entry.folder;
  // Holds its own copy of the folder and looks up asset names inside that entry's package.
  const KitResolver resolver = [folder](const QString& asset) { return KitLibrary::assetURL(folder, asset); };
  KitReport report;
  return AlertItem::parse(*document, entry.id, &resolver, report);
}

std::vector<AlertItem> AlertLibrary::items() const {
  std::vector<AlertItem> out = builtins_;
  for (const Ptr& item : KitItemLibrary::items()) {
    bool same = false;
    // Equal script keys mean the same look, so a package copy of a built-in is left out here,
    // though find() still returns it by id.
    for (const AlertItem& b : builtins_) same = same || (b.script && item->script && b.script->key == item->script->key);
    if (!same) out.push_back(*item);
  }
  return out;
}

std::optional<AlertItem> AlertLibrary::find(const std::optional<QString>& id) const {
  // No id means the default look, but an id that matches nothing goes on to the first built-in
  // below.
  const QString wanted = id.value_or(QLatin1String(kDefaultLook));
  for (const AlertItem& b : builtins_)
    if (b.id == wanted) return b;
  if (const Ptr installed = KitItemLibrary::item(wanted)) return *installed;
  if (!builtins_.empty()) return builtins_.front();
  return std::nullopt;
}

QString AlertLibrary::storedLook() const { return readSetting(defaults_, keys::liveAlertLook); }

std::optional<AlertItem> AlertLibrary::currentLook() const { return find(storedLook()); }

void AlertLibrary::itemRemoved(const Entry& entry) {
  // Another look's removal must leave the choice alone, hence the comparison.
  if (storedLook() == entry.id) removeSetting(defaults_, keys::liveAlertLook);
}

}  // namespace pellavo
