/*
 * Gives each section of the main window a fixed raw name, a title and a subtitle, and finds a
 * section again from its raw name. The way back goes through rawValue for each entry of
 * kAllSections, so the two directions cannot disagree. A new section needs an entry in that array
 * and a case in all three switches. Nothing is cached.
 */
#include "engine/switcher/AppSection.h"

#include "support/Localized.h"
#include "platform/gfx/ShortcutText.h"

namespace pellavo {

// These strings are not translated; changing one makes sectionFromRaw reject the old name.
QString rawValue(AppSection section) {
  switch (section) {
    case AppSection::stage: return QStringLiteral("stage");
    case AppSection::live: return QStringLiteral("live");
    case AppSection::scenes: return QStringLiteral("scenes");
    case AppSection::audio: return QStringLiteral("audio");
    case AppSection::cameras: return QStringLiteral("cameras");
    case AppSection::market: return QStringLiteral("market");
    case AppSection::settings: return QStringLiteral("settings");
  }
  // Reached only by a value outside the enumeration. Without a default case the compiler can warn
  // when a new section is left out.
  return {};
}

std::optional<AppSection> sectionFromRaw(const QString& raw) {
  // \"audio\" is found at the fourth entry; \"Audio\" passes all seven and gives nullopt.
  for (AppSection s : kAllSections)
    if (rawValue(s) == raw) return s;
  return std::nullopt;
}

QString sectionTitle(AppSection section) {
  switch (section) {
    case AppSection::stage: return localized("Önizleme");
    case AppSection::live: return localized("Canlı Yayın");
    case AppSection::scenes: return localized("Sahneler");
    case AppSection::audio: return localized("Ses");
    case AppSection::cameras: return localized("Kameralar");
    case AppSection::market: return localized("Mağaza");
    case AppSection::settings: return localized("Ayarlar");
  }
  return {};
}

QString sectionSubtitle(AppSection section) {
  switch (section) {
    case AppSection::stage: return localized("Yayına giden görüntü, sahnelerin ve sesin özeti");
    // The shortcut is filled in at %@ after linuxShortcutText, so the translated sentence itself
    // holds no key names.
    case AppSection::live:
      return localized("Başlık, platformlar, sohbet ve yayını başlatma (%@)", linuxShortcutText(QStringLiteral("⇧⌘L")));
    case AppSection::scenes:
      return localized("Bütün sahneler: düzenle, yenisini ekle, Önizleme'de görünecekleri seç");
    case AppSection::audio:
      return localized("Yayın mikseri: mikrofonlar, bilgisayar sesi ve yayına giden ses (%@)",
                       linuxShortcutText(QStringLiteral("⌥⌘A")));
    case AppSection::cameras: return localized("Bağlı kameralar ve bağlantı yardımı");
    case AppSection::market:
      return localized("Hazır sahneler, anlar ve efektler: mağazadakiler ve kendi yapay zekanla ürettiklerin");
    case AppSection::settings:
      return localized("Çıktı, geçiş, anlar, telefon kumandası ve diğer ayarlar (%@)",
                       linuxShortcutText(QStringLiteral("⌘,")));
  }
  return {};
}

}  // namespace pellavo
