#include "kits/library/KitKind.h"

#include "support/Localized.h"

namespace pellavo {

namespace {

// The texts are written out whole, so the string table check sees every one.
std::vector<KitKind> makeKinds() {
  return {
      {QStringLiteral("moment"), QStringLiteral("moments"), QStringLiteral("moments.json"), "[paket] an eklendi: ",
       [] { return localized("An"); }, [] { return localized("An eklenemedi."); },
       [] { return localized("An okunamadı."); },
       nullptr, false, "moment", "an"},
      {QStringLiteral("transition"), QStringLiteral("transitions"), QStringLiteral("transitions.json"),
       "[paket] geçiş eklendi: ", [] { return localized("Geçiş"); }, [] { return localized("Geçiş eklenemedi."); },
       [] { return localized("Geçiş okunamadı."); },
       "[geçiş] kaldırıldı: ", false, "transition", "gecis"},
      {QStringLiteral("look"), QStringLiteral("looks"), QStringLiteral("looks.json"), "[paket] görünüm eklendi: ",
       [] { return localized("Renk görünümü"); }, [] { return localized("Görünüm eklenemedi."); },
       [] { return localized("Görünüm okunamadı."); },
       "[görünüm] kaldırıldı: ", false, "look", "gorunum"},
      {QStringLiteral("lens"), QStringLiteral("lenses"), QStringLiteral("lenses.json"), "[paket] mercek eklendi: ",
       [] { return localized("Mercek"); }, [] { return localized("Mercek eklenemedi."); },
       [] { return localized("Mercek okunamadı."); },
       "[mercek] kaldırıldı: ", false, "lens", "mercek"},
      {QStringLiteral("background"), QStringLiteral("backgrounds"), QStringLiteral("backgrounds.json"),
       "[paket] arka plan eklendi: ", [] { return localized("Arka plan"); },
       [] { return localized("Arka plan eklenemedi."); }, [] { return localized("Arka plan okunamadı."); },
       "[arka plan] kaldırıldı: ", true, "background", "arka plan"},
      {QStringLiteral("page"), QStringLiteral("pages"), QStringLiteral("pages.json"), "[paket] sayfa eklendi: ",
       [] { return localized("Sayfa"); }, [] { return localized("Sayfa eklenemedi."); },
       [] { return localized("Sayfa okunamadı."); },
       "[sayfa] kaldırıldı: ", true, "page", "sayfa"},
      {QStringLiteral("interaction"), QStringLiteral("interactions"), QStringLiteral("interactions.json"),
       "[paket] etkileşim eklendi: ", [] { return localized("Etkileşim"); },
       [] { return localized("Etkileşim eklenemedi."); }, [] { return localized("Etkileşim okunamadı."); },
       "[etkileşim] kaldırıldı: ", true, "interaction", "etkilesim"},
      {QStringLiteral("chat"), QStringLiteral("chats"), QStringLiteral("chats.json"), "[paket] sohbet görünümü eklendi: ",
       [] { return localized("Sohbet görünümü"); }, [] { return localized("Sohbet görünümü eklenemedi."); },
       [] { return localized("Sohbet görünümü okunamadı."); },
       "[sohbet] görünüm kaldırıldı: ", true, "chat look", "sohbet"},
      {QStringLiteral("alert"), QStringLiteral("alerts"), QStringLiteral("alerts.json"), "[paket] uyarı eklendi: ",
       [] { return localized("Uyarı"); }, [] { return localized("Uyarı eklenemedi."); },
       [] { return localized("Uyarı okunamadı."); },
       "[uyarı] kaldırıldı: ", true, "alert", "uyari"},
  };
}

}  // namespace

const std::vector<KitKind>& kitKinds() {
  static const std::vector<KitKind> kinds = makeKinds();
  return kinds;
}

const KitKind* kitKind(const QString& id) {
  for (const KitKind& kind : kitKinds())
    if (kind.id == id) return &kind;
  return nullptr;
}

QStringList KitLibraryServices::unsetPorts() const {
  QStringList names;
  for (const KitKind& kind : kitKinds()) {
    const Port* p = port(kind.id);
    if (!p || !p->entries || !p->install || !p->remove) names.append(QStringLiteral("ports.") + kind.id);
  }
  return names;
}

const KitKind& kitSceneKind() {
  static const KitKind scenes{QStringLiteral("scene"), QStringLiteral("scenes"), QString(), nullptr, {}, {}, {},
                              nullptr, false, "scene", "sahne"};
  return scenes;
}

QString kitKindIndexFile(const QString& id) {
  const KitKind* kind = kitKind(id);
  return kind ? kind->indexFile : QString();
}

QString kitKindCaption(const QString& id) {
  const KitKind* kind = kitKind(id);
  return kind ? kind->caption() : id;
}

}  // namespace pellavo
