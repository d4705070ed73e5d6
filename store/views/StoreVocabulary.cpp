/*
 * Turns kinds, categories and home section keys into the texts and symbols the store shows. One
 * table holds the words for each kind; labels, titles, counts and category descriptions look a
 * kind up there and fall back to a general text when it has no row. The two summaries count items
 * per kind, put whatever was not counted under a fallback kind, and share one joining step that
 * drops zero counts. Category symbols and home sections do not use the table but compare fixed
 * keys.
 */
#include "store/views/StoreVocabulary.h"

#include "kits/library/KitKind.h"
#include "platform/gfx/Symbols.h"
#include "support/Localized.h"

#include <algorithm>

namespace pellavo {

namespace {

using gfx::symbol;

// The store's words for each kind of item: the kit kinds and the scene. The
// rows stand in the order a collection's summary counts them; a kit kind
// without a row here is shown as a package, which the vocabulary test catches.
// The texts are written out whole so the string table check sees every one.
struct KindWords {
  // Compared exactly, including case, with an item's kind, and unique in the table: a repeated
  // kind would be counted twice in itemKindSummary().
  const char* kind;
  // The texts are functions, not strings, so localized() runs at each use and not once when the
  // table is built.
  QString (*label)();         // title case, for rows and the item page
  QString (*title)();         // sentence case, for a package's items
  QString (*count)(int64_t);  // "2 an"
  QString (*description)();   // the category page's line
};

const std::vector<KindWords>& kindWords() {
  // Built on the first call and kept until the program ends, which is why wordsOf() can hand out
  // pointers into it.
  static const std::vector<KindWords> rows{
      {"chat", [] { return localized("Sohbet Görünümü"); }, [] { return localized("Sohbet görünümü"); },
       [](int64_t n) { return localized("%lld sohbet görünümü", n); },
       [] {
         return localized("Sohbetin yayında nasıl göründüğü: kartlar, baloncuklar, Matrix ya da oyun temalı akışlar; avatar, çerçeve ve hareketler pakette.");
       }},
      {"alert", [] { return localized("Uyarı"); }, [] { return localized("Uyarı"); },
       [](int64_t n) { return localized("%lld uyarı", n); },
       [] { return localized("Takip, abonelik ve bağış uyarıları: yayında beliren kart, hareketi ve sesi tek pakette."); }},
      {"interaction", [] { return localized("Etkileşim"); }, [] { return localized("Etkileşim"); },
       [](int64_t n) { return localized("%lld etkileşim", n); },
       [] {
         return localized("Sohbetle oynanan anketler, çekilişler ve oyunlar: izleyiciler yazarak katılır, sonuç yayında canlı görünür.");
       }},
      {"moment", [] { return localized("An"); }, [] { return localized("An"); },
       [](int64_t n) { return localized("%lld an", n); },
       [] { return localized("Yayını tek dokunuşla canlandır: ani zoom, sarsıntı, konfeti ve sesleri."); }},
      {"scene", [] { return localized("Sahne"); }, [] { return localized("Sahne"); },
       [](int64_t n) { return localized("%lld sahne", n); },
       [] { return localized("Kameran ve ekranınla hazır yerleşimler; tek tıkla sahnelerine eklenir."); }},
      {"transition", [] { return localized("Geçiş"); }, [] { return localized("Geçiş"); },
       [](int64_t n) { return localized("%lld geçiş", n); },
       [] { return localized("Sahneden sahneye geçerken oynayan efektler: ışık, mürekkep, silme ve daha fazlası."); }},
      {"look", [] { return localized("Görünüm@@tür"); }, [] { return localized("Görünüm@@tür"); },
       [](int64_t n) { return localized("%lld görünüm", n); },
       [] { return localized("Kameranın rengini ve havasını değiştiren filtreler: sinema, film, portre ve daha fazlası."); }},
      {"lens", [] { return localized("Mercek"); }, [] { return localized("Mercek"); },
       [](int64_t n) { return localized("%lld mercek", n); },
       [] { return localized("Kamerada yüzünü ve ellerini izleyen efektler: hologram, maske, ışık ve daha fazlası."); }},
      {"background", [] { return localized("Arka Plan"); }, [] { return localized("Arka plan"); },
       [](int64_t n) { return localized("%lld arka plan", n); },
       [] {
         return localized("Sahnenin arkasında kendi kendine oynayan zeminler: akış, kod yağmuru, sesle kabaran şeritler ve daha fazlası.");
       }},
      {"page", [] { return localized("Sayfa"); }, [] { return localized("Sayfa"); },
       [](int64_t n) { return localized("%lld sayfa", n); },
       [] { return localized("Yayının bir sitenin sayfasına çekilir: imleç beğenir, abone olur, yorum yazar."); }},
  };
  return rows;
}

// Returns null for a kind without a row, so each caller has to supply its own fallback.
const KindWords* wordsOf(const QString& kind) {
  for (const KindWords& row : kindWords())
    if (kind == QLatin1String(row.kind)) return &row;
  return nullptr;
}

QString countText(const QString& kind, int64_t n) {
  const KindWords* row = wordsOf(kind);
  // A kind without a row is counted as a package, the same word storeKindLabel() falls back to.
  return row ? row->count(n) : localized("%lld paket", n);
}

// Keeps the order of the parts and leaves out counts of zero, so 2 moments, 0 alerts and 1 scene
// give "2 an · 1 sahne". If nothing is left, the result is an empty string.
QString joined(const std::vector<std::pair<QString, int64_t>>& parts) {
  QStringList out;
  for (const auto& [kind, n] : parts)
    if (n > 0) out << countText(kind, n);
  return out.join(QStringLiteral(" · "));
}

}  // namespace

QString storeKindLabel(const QString& kind) {
  const KindWords* row = wordsOf(kind);
  return row ? row->label() : localized("Paket");
}

QString sceneKindTitle(const QString& type) {
  const KindWords* row = wordsOf(type);
  // The fallback here is the scene, not the package as in storeKindLabel(), in line with
  // packageContentsSummary(), which counts unlisted types as scenes.
  return row ? row->title() : localized("Sahne");
}

// Walks the table rather than the items, so the order of the summary does not depend on the order
// of the list.
QString itemKindSummary(const std::vector<StoreCenter::Item>& items) {
  std::vector<std::pair<QString, int64_t>> parts;
  int64_t known = 0;
  for (const KindWords& row : kindWords()) {
    const QString word = QString::fromLatin1(row.kind);
    const auto n = int64_t(std::count_if(items.begin(), items.end(), [&](const StoreCenter::Item& i) { return i.kind == word; }));
    known += n;
    parts.emplace_back(word, n);
  }
  // The remainder is filed under a default QString, which matches no row and so is counted as
  // packages, last. Of 4 items with 2 moments, 1 scene and 1 unknown kind, known is 3 and the text
  // is "2 an · 1 sahne · 1 paket".
  parts.emplace_back(QString(), int64_t(items.size()) - known);
  return joined(parts);
}

// The order after the scenes is that of the given kinds, not of the word table. A listed kind
// without words of its own is still counted, but under the package word.
QString packageContentsSummary(const KitLibrary::Package& package, const KitKinds& kinds) {
  std::vector<std::pair<QString, int64_t>> parts;
  int64_t known = 0;
  for (const KitKind& kind : kinds) {
    const auto n = int64_t(std::count_if(package.scenes.begin(), package.scenes.end(),
                                         [&](const KitLibrary::Scene& s) { return s.item.type == kind.id; }));
    known += n;
    parts.emplace_back(kind.id, n);
  }
  // Scenes and any other type count as scenes, first.
  parts.insert(parts.begin(), {QStringLiteral("scene"), int64_t(package.scenes.size()) - known});
  return joined(parts);
}

QString categoryDescription(const std::optional<QString>& kind) {
  // No kind and an unknown kind end the same way: no row is found and the text for a mixed
  // category is used.
  const KindWords* row = wordsOf(kind.value_or(QString()));
  return row ? row->description() : localized("Sahneler ve anlar bir arada, aynı görünüşle.");
}

// The ids are the store's category ids, not the kinds of the word table, so a new category needs
// its own line here; until then it gets the grid symbol at the end.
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

// Always returns a section: while the home data is not there, or when the key matches nothing, it
// has the general title and no items, so callers need no error path.
StoreHomeSection storeHomeSection(const StoreCenter& shop, const QString& key) {
  const auto& home = shop.home();
  if (home) {
    if (key == QLatin1String("trending"))
      return {localized("Şu an popüler"), localized("Son 30 günde en çok edinilenler"), home->trending};
    if (key == QLatin1String("new")) return {localized("Yeni"), localized("Mağazaya son eklenenler"), home->fresh};
    if (key == QLatin1String("topRated")) return {localized("En beğenilenler"), std::nullopt, home->topRated};
    if (key == QLatin1String("editors"))
      return {localized("Editörün Seçimi"), localized("Pellavo ekibinin öne çıkardıkları"), home->editorsChoice};
    // Reached only when the key is none of the fixed ones, so those win over a collection with the
    // same id. The hero list is searched before the rows and the first match is returned.
    for (const auto* list : {&home->hero, &home->rows})
      for (const store::Collection& c : *list)
        if (c.id == key) return {c.title, c.subtitle, c.items};
  }
  return {localized("Koleksiyon"), std::nullopt, {}};
}

}  // namespace pellavo
