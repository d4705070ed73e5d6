#include "store/views/StoreVocabulary.h"

#include "platform/gfx/Symbols.h"
#include "support/Localized.h"

#include <map>

namespace pellavo {

namespace {

using gfx::symbol;

// A count text per kind word; the keys stay whole so the table finds them.
QString countText(const QString& kind, int64_t n) {
  if (kind == QLatin1String("chat")) return localized("%lld sohbet görünümü", n);
  if (kind == QLatin1String("alert")) return localized("%lld uyarı", n);
  if (kind == QLatin1String("interaction")) return localized("%lld etkileşim", n);
  if (kind == QLatin1String("moment")) return localized("%lld an", n);
  if (kind == QLatin1String("scene")) return localized("%lld sahne", n);
  if (kind == QLatin1String("transition")) return localized("%lld geçiş", n);
  if (kind == QLatin1String("look")) return localized("%lld görünüm", n);
  if (kind == QLatin1String("lens")) return localized("%lld mercek", n);
  if (kind == QLatin1String("background")) return localized("%lld arka plan", n);
  if (kind == QLatin1String("page")) return localized("%lld sayfa", n);
  return localized("%lld paket", n);
}

QString joined(const std::vector<std::pair<QString, int64_t>>& parts) {
  QStringList out;
  for (const auto& [kind, n] : parts)
    if (n > 0) out << countText(kind, n);
  return out.join(QStringLiteral(" · "));
}

}  // namespace

QString storeKindLabel(const QString& kind) {
  if (kind == QLatin1String("moment")) return localized("An");
  if (kind == QLatin1String("scene")) return localized("Sahne");
  if (kind == QLatin1String("transition")) return localized("Geçiş");
  if (kind == QLatin1String("look")) return localized("Görünüm@@tür");
  if (kind == QLatin1String("lens")) return localized("Mercek");
  if (kind == QLatin1String("background")) return localized("Arka Plan");
  if (kind == QLatin1String("page")) return localized("Sayfa");
  if (kind == QLatin1String("interaction")) return localized("Etkileşim");
  if (kind == QLatin1String("chat")) return localized("Sohbet Görünümü");
  if (kind == QLatin1String("alert")) return localized("Uyarı");
  return localized("Paket");
}

QString sceneKindTitle(const QString& type) {
  if (type == QLatin1String("moment")) return localized("An");
  if (type == QLatin1String("transition")) return localized("Geçiş");
  if (type == QLatin1String("look")) return localized("Görünüm@@tür");
  if (type == QLatin1String("lens")) return localized("Mercek");
  if (type == QLatin1String("background")) return localized("Arka plan");
  if (type == QLatin1String("page")) return localized("Sayfa");
  if (type == QLatin1String("interaction")) return localized("Etkileşim");
  if (type == QLatin1String("chat")) return localized("Sohbet görünümü");
  if (type == QLatin1String("alert")) return localized("Uyarı");
  return localized("Sahne");
}

QString itemKindSummary(const std::vector<StoreCenter::Item>& items) {
  static const char* const order[] = {"chat", "alert", "interaction", "moment", "scene",
                                      "transition", "look", "lens", "background", "page"};
  std::vector<std::pair<QString, int64_t>> parts;
  int64_t known = 0;
  for (const char* word : order) {
    int64_t n = 0;
    for (const StoreCenter::Item& i : items)
      if (i.kind == QLatin1String(word)) ++n;
    known += n;
    parts.emplace_back(QString::fromLatin1(word), n);
  }
  parts.emplace_back(QString(), int64_t(items.size()) - known);
  return joined(parts);
}

QString packageContentsSummary(const KitLibrary::Package& package) {
  static const char* const order[] = {"moment", "transition", "look", "lens", "background",
                                      "page", "interaction", "chat", "alert"};
  std::vector<std::pair<QString, int64_t>> parts;
  int64_t known = 0;
  for (const char* word : order) {
    int64_t n = 0;
    for (const KitLibrary::Scene& s : package.scenes)
      if (s.item.type == QLatin1String(word)) ++n;
    known += n;
    parts.emplace_back(QString::fromLatin1(word), n);
  }
  // Scenes and any other type count as scenes, first.
  parts.insert(parts.begin(), {QStringLiteral("scene"), int64_t(package.scenes.size()) - known});
  return joined(parts);
}

QString categoryDescription(const std::optional<QString>& kind) {
  const QString k = kind.value_or(QString());
  if (k == QLatin1String("moment")) return localized("Yayını tek dokunuşla canlandır: ani zoom, sarsıntı, konfeti ve sesleri.");
  if (k == QLatin1String("scene")) return localized("Kameran ve ekranınla hazır yerleşimler; tek tıkla sahnelerine eklenir.");
  if (k == QLatin1String("lens"))
    return localized("Kamerada yüzünü ve ellerini izleyen efektler: hologram, maske, ışık ve daha fazlası.");
  if (k == QLatin1String("background"))
    return localized("Sahnenin arkasında kendi kendine oynayan zeminler: akış, kod yağmuru, sesle kabaran şeritler ve daha fazlası.");
  if (k == QLatin1String("page")) return localized("Yayının bir sitenin sayfasına çekilir: imleç beğenir, abone olur, yorum yazar.");
  if (k == QLatin1String("interaction"))
    return localized("Sohbetle oynanan anketler, çekilişler ve oyunlar: izleyiciler yazarak katılır, sonuç yayında canlı görünür.");
  if (k == QLatin1String("chat"))
    return localized("Sohbetin yayında nasıl göründüğü: kartlar, baloncuklar, Matrix ya da oyun temalı akışlar; avatar, çerçeve ve hareketler pakette.");
  if (k == QLatin1String("alert"))
    return localized("Takip, abonelik ve bağış uyarıları: yayında beliren kart, hareketi ve sesi tek pakette.");
  if (k == QLatin1String("look"))
    return localized("Kameranın rengini ve havasını değiştiren filtreler: sinema, film, portre ve daha fazlası.");
  if (k == QLatin1String("transition"))
    return localized("Sahneden sahneye geçerken oynayan efektler: ışık, mürekkep, silme ve daha fazlası.");
  return localized("Sahneler ve anlar bir arada, aynı görünüşle.");
}

QString categorySymbol(const QString& id) {
  if (id == QLatin1String("anlar")) return symbol("sparkles");
  if (id == QLatin1String("sahneler")) return symbol("rectangle.on.rectangle");
  if (id == QLatin1String("paketler")) return symbol("shippingbox");
  if (id == QLatin1String("gecisler")) return symbol("circlebadge.2");
  if (id == QLatin1String("sayfa-gorunumleri")) return symbol("macwindow");
  if (id == QLatin1String("gorunumler")) return symbol("circle.lefthalf.filled");
  if (id == QLatin1String("lensler")) return symbol("camera.aperture");
  if (id == QLatin1String("arka-planlar")) return symbol("water.waves");
  if (id == QLatin1String("etkilesimler")) return symbol("chart.bar.xaxis.ascending");
  if (id == QLatin1String("sohbetler")) return symbol("bubble.left.and.text.bubble.right");
  if (id == QLatin1String("uyarilar")) return symbol("bell.badge");
  return symbol("square.grid.2x2");
}

StoreHomeSection storeHomeSection(const StoreCenter& shop, const QString& key) {
  const auto& home = shop.home();
  if (home) {
    if (key == QLatin1String("trending"))
      return {localized("Şu an popüler"), localized("Son 30 günde en çok edinilenler"), home->trending};
    if (key == QLatin1String("new")) return {localized("Yeni"), localized("Mağazaya son eklenenler"), home->fresh};
    if (key == QLatin1String("topRated")) return {localized("En beğenilenler"), std::nullopt, home->topRated};
    if (key == QLatin1String("editors"))
      return {localized("Editörün Seçimi"), localized("Pellavo ekibinin öne çıkardıkları"), home->editorsChoice};
    for (const auto* list : {&home->hero, &home->rows})
      for (const store::Collection& c : *list)
        if (c.id == key) return {c.title, c.subtitle, c.items};
  }
  return {localized("Koleksiyon"), std::nullopt, {}};
}

}  // namespace pellavo
