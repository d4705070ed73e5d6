#include "app/settings/SettingsPane.h"

#include "platform/gfx/Symbols.h"
#include "support/Localized.h"

namespace pellavo {

QString rawValue(SettingsPane pane) {
  switch (pane) {
    case SettingsPane::output: return QStringLiteral("output");
    case SettingsPane::transition: return QStringLiteral("transition");
    case SettingsPane::moments: return QStringLiteral("moments");
    case SettingsPane::live: return QStringLiteral("live");
    case SettingsPane::page: return QStringLiteral("page");
    case SettingsPane::interactions: return QStringLiteral("interactions");
    case SettingsPane::remote: return QStringLiteral("remote");
    case SettingsPane::api: return QStringLiteral("api");
    case SettingsPane::data: return QStringLiteral("data");
    case SettingsPane::privacy: return QStringLiteral("privacy");
    case SettingsPane::general: return QStringLiteral("general");
  }
  return {};
}

std::optional<SettingsPane> settingsPaneFromRaw(const QString& raw) {
  for (SettingsPane pane : kAllSettingsPanes)
    if (rawValue(pane) == raw) return pane;
  return std::nullopt;
}

QString title(SettingsPane pane) {
  switch (pane) {
    case SettingsPane::output: return localized("Çıktı");
    case SettingsPane::transition: return localized("Sahne Geçişi");
    case SettingsPane::moments: return localized("Anlar");
    case SettingsPane::live: return localized("Canlı Yayın");
    case SettingsPane::page: return localized("Sayfa Görünümü");
    case SettingsPane::interactions: return localized("Etkileşimler");
    case SettingsPane::remote: return QStringLiteral("Pellavo Deck");
    case SettingsPane::api: return localized("Kumanda API'si");
    case SettingsPane::data: return localized("Canlı Veri");
    case SettingsPane::privacy: return localized("Gizlilik");
    case SettingsPane::general: return localized("Genel");
  }
  return {};
}

QString note(SettingsPane pane) {
  switch (pane) {
    case SettingsPane::output:
      return localized("Yayının çözünürlüğü; Zoom, Meet ve Teams için Pellavo kamerası ve mikrofonu.");
    case SettingsPane::transition: return localized("Bir sahneden ötekine geçerken görüntünün nasıl değişeceği.");
    case SettingsPane::moments:
      return localized(
          "Önizleme'deki Anlar: sırası, hangilerinin görüneceği, her anın sesli komutu ve ekran yazısı; sesle "
          "tetikleme ve efekt sesi.");
    case SettingsPane::live:
      return localized(
          "Yayına düşen takip, abonelik, hediye gibi olaylar: ekranda uyarı olarak çıkmaları ve her birinde hangi "
          "anın çalacağı.");
    case SettingsPane::page: return localized("Yayını platform sayfasına çeken \"Sayfa Görünümü\"nün gösterimleri.");
    case SettingsPane::interactions:
      return localized(
          "Sohbetle oynanan anketler, çekilişler ve oyunlar: ayarları, ekrandaki yeri ve sahte sohbetle deneme.");
    case SettingsPane::remote:
      return localized(
          "Telefon ya da tabletteki Pellavo Deck uygulaması sahne değiştirir, anları çalar, yayını başlatıp bitirir "
          "ve sohbeti gösterir.");
    case SettingsPane::api:
      return localized(
          "Stream Deck eklentileri, betikler ve otomasyon araçları bu bilgisayardaki Pellavo'yu yönetir: sahne "
          "değiştirir, sesi kısar, anları çalar.");
    case SettingsPane::data:
      return localized(
          "JSON adresleri düzenli aralıklarla çekilir; değerleri yazılarda, sayaçlarda, listelerde ve görsellerde "
          "canlı kullanılır.");
    case SettingsPane::privacy:
      return localized(
          "Kameraların ne zaman açık kalacağı senin elinde. Ekran paylaşımında görünen API anahtarı, belirteç ve "
          "parolalar yayına çıkmadan bulanıklaşır.");
    case SettingsPane::general: return localized("Dil ve uygulamanın açılışı.");
  }
  return {};
}

QString symbolName(SettingsPane pane) {
  switch (pane) {
    case SettingsPane::output: return gfx::symbol("display");
    case SettingsPane::transition: return gfx::symbol("circlebadge.2");
    case SettingsPane::moments: return gfx::symbol("sparkles");
    case SettingsPane::live: return gfx::symbol("dot.radiowaves.left.and.right");
    case SettingsPane::page: return gfx::symbol("play.rectangle.on.rectangle.fill");
    case SettingsPane::interactions: return gfx::symbol("chart.bar.xaxis.ascending");
    case SettingsPane::remote: return gfx::symbol("iphone.gen3.radiowaves.left.and.right");
    case SettingsPane::api: return gfx::symbol("cable.connector");
    case SettingsPane::data: return gfx::symbol("chart.bar.xaxis");
    case SettingsPane::privacy: return gfx::symbol("lock.shield.fill");
    case SettingsPane::general: return gfx::symbol("gearshape.fill");
  }
  return {};
}

const std::vector<std::vector<SettingsPane>>& settingsPaneGroups() {
  using P = SettingsPane;
  static const std::vector<std::vector<SettingsPane>> groups{
      {P::output, P::transition, P::live},
      {P::moments, P::page, P::interactions, P::data},
      {P::remote, P::api, P::privacy, P::general},
  };
  return groups;
}

std::vector<SettingsPane> searchSettingsPanes(const QString& text) {
  // The application's locale, from the language in force (the same as appLocale() in a running studio).
  const QLocale locale(runningLanguage() == QLatin1String("tr") ? QStringLiteral("tr_TR") : QStringLiteral("en_US"));
  const QString query = locale.toLower(text.trimmed());
  std::vector<SettingsPane> found;
  for (SettingsPane pane : kAllSettingsPanes)
    if (query.isEmpty() || locale.toLower(title(pane)).contains(query) || locale.toLower(note(pane)).contains(query))
      found.push_back(pane);
  return found;
}

}  // namespace pellavo
