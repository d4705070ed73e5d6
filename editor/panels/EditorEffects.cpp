#include "editor/panels/EditorEffects.h"

#include "editor/document/EditorDocument.h"
#include "editor/document/ops/MomentLookMusicOps.h"
#include "support/Localized.h"

#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QSet>

namespace pellavo {

QString EditorEffects::toString(Kind kind) {
  switch (kind) {
    case Kind::transition: return QStringLiteral("transition");
    case Kind::moment: return QStringLiteral("moment");
    case Kind::look: return QStringLiteral("look");
    case Kind::lens: return QStringLiteral("lens");
  }
  return {};
}

std::optional<EditorEffects::Kind> EditorEffects::kindFromString(const QString& text) {
  for (Kind k : kKinds)
    if (toString(k) == text) return k;
  return std::nullopt;
}

QString EditorEffects::title(Kind kind) {
  switch (kind) {
    case Kind::transition: return localized("Geçişler");
    case Kind::moment: return localized("Anlar");
    case Kind::look: return localized("Görünümler");
    case Kind::lens: return localized("Mercekler");
  }
  return {};
}

namespace {

QString storeSymbol(EditorEffects::Kind kind) {
  switch (kind) {
    case EditorEffects::Kind::transition: return QStringLiteral("arrow.left.and.right");
    case EditorEffects::Kind::moment: return QStringLiteral("sparkles");
    case EditorEffects::Kind::look: return QStringLiteral("camera.filters");
    case EditorEffects::Kind::lens: return QStringLiteral("face.smiling");
  }
  return {};
}

// Trims spaces and tabs but not line breaks, as typed queries keep them.
QString trimSpaces(const QString& text) {
  qsizetype a = 0, b = text.size();
  const auto blank = [](QChar c) { return c.isSpace() && c != QLatin1Char('\n') && c != QLatin1Char('\r'); };
  while (a < b && blank(text[a])) ++a;
  while (b > a && blank(text[b - 1])) --b;
  return text.mid(a, b - a);
}

}  // namespace

QString EditorEffects::Tile::payload() const {
  return QStringLiteral("pellavo-fx:") + EditorEffects::toString(kind) + QLatin1Char(':') + id;
}

EditorEffects::EditorEffects(EditorKitItems& items, QObject* parent) : QObject(parent), items_(items) {}

EditorEffects::~EditorEffects() = default;

void EditorEffects::setStore(std::shared_ptr<EditorStoreSource> store) {
  store_ = std::move(store);
  emit changed();
}

std::vector<EditorKitItem> EditorEffects::installed(Kind kind) const {
  switch (kind) {
    case Kind::transition: return EditorKitItems::read(items_.transitions);
    case Kind::moment: return EditorKitItems::read(items_.moments);
    case Kind::look: return EditorKitItems::read(items_.looks);
    case Kind::lens: return EditorKitItems::read(items_.lenses);
  }
  return {};
}

std::vector<EditorEffects::Tile> EditorEffects::tiles(Kind kind, const QString& query) const {
  std::vector<Tile> out;
  QSet<QString> seen;
  const QString raw = toString(kind);
  if (store_) {
    const QHash<QString, QString> installedPackages = store_->installed();
    for (const StoreItem& item : storeLists_.value(kind)) {
      for (const StoreContent& content : item.contents) {
        if (content.type != raw) continue;
        const QString name = QFileInfo(content.path).completeBaseName();
        const QString package = installedPackages.value(item.id, QStringLiteral("store.") + item.id);
        const QString id = QStringLiteral("kit:") + package + QLatin1Char('/') + name;
        if (seen.contains(id)) continue;
        seen.insert(id);
        Tile t;
        t.id = id;
        t.kind = kind;
        t.title = content.title;
        t.preview = content.preview ? content.preview : item.cover;
        t.video = content.previewVideo;
        t.sheet = raw == QLatin1String("moment") || raw == QLatin1String("transition");
        t.storeItem = item.id;
        t.symbol = storeSymbol(kind);
        out.push_back(std::move(t));
      }
    }
  }
  for (const EditorKitItem& item : installed(kind)) {
    if (seen.contains(item.id)) continue;
    Tile t;
    t.id = item.id;
    t.kind = kind;
    t.title = item.title.isEmpty() ? item.id : item.title;
    const bool own = kind == Kind::moment || kind == Kind::lens;
    t.symbol = own && !item.symbol.isEmpty() ? item.symbol : storeSymbol(kind);
    out.push_back(std::move(t));
  }
  const QString q = trimSpaces(query);
  if (q.isEmpty()) return out;
  std::vector<Tile> kept;
  const QLocale locale;
  const QString needle = locale.toLower(q);
  for (Tile& t : out)
    if (locale.toLower(t.title).contains(needle)) kept.push_back(std::move(t));
  return kept;
}

bool EditorEffects::available(const Tile& tile) const {
  for (const EditorKitItem& item : installed(tile.kind))
    if (item.id == tile.id) return true;
  return false;
}

std::optional<EditorEffects::Tile> EditorEffects::tileForPayload(const QString& text) const {
  QStringList pieces;
  const qsizetype first = text.indexOf(QLatin1Char(':'));
  if (first < 0) return std::nullopt;
  const qsizetype second = text.indexOf(QLatin1Char(':'), first + 1);
  for (const QString& piece : {text.left(first), second < 0 ? text.mid(first + 1) : text.mid(first + 1, second - first - 1),
                               second < 0 ? QString() : text.mid(second + 1)})
    if (!piece.isEmpty()) pieces << piece;
  if (pieces.size() != 3 || pieces[0] != QLatin1String("pellavo-fx")) return std::nullopt;
  const auto kind = kindFromString(pieces[1]);
  if (!kind) return std::nullopt;
  for (Tile& t : tiles(*kind))
    if (t.id == pieces[2]) return std::move(t);
  return std::nullopt;
}

EditorEffects::Tile EditorEffects::resolved(const Tile& tile) const {
  if (!tile.storeItem || !store_) return tile;
  const QHash<QString, QString> packages = store_->installed();
  const auto it = packages.constFind(*tile.storeItem);
  if (it == packages.constEnd()) return tile;
  Tile t = tile;
  t.id = QStringLiteral("kit:") + *it + QLatin1Char('/') + tile.id.mid(tile.id.lastIndexOf(QLatin1Char('/')) + 1);
  return t;
}

void EditorEffects::setProblem(std::optional<QString> problem) {
  if (problem_ == problem) return;
  problem_ = std::move(problem);
  emit changed();
}

QCoro::Task<void> EditorEffects::load() {
  const QDateTime start = now();
  if (loaded_ && loaded_->secsTo(start) < kStoreListAge) co_return;
  if (!store_) {
    // Without a store client the lists stay empty and nothing counts as offline.
    loaded_ = start;
    co_return;
  }
  QPointer<EditorEffects> self(this);
  std::shared_ptr<EditorStoreSource> store = store_;
  loading_ = true;
  offline_ = false;
  store->rebuildInstalled();
  emit changed();
  // Started together, awaited in kind order.
  std::vector<QCoro::Task<std::optional<std::vector<StoreItem>>>> fetches;
  for (Kind k : kKinds) fetches.push_back(store->fetch(k));
  QMap<Kind, std::vector<StoreItem>> lists;
  bool failed = false;
  for (size_t i = 0; i < fetches.size(); ++i) {
    auto list = co_await std::move(fetches[i]);
    if (list) lists.insert(kKinds[i], std::move(*list));
    else failed = true;
  }
  if (!self) co_return;
  storeLists_ = std::move(lists);
  offline_ = failed;
  loaded_ = now();
  loading_ = false;
  emit changed();
}

QCoro::Task<std::optional<QImage>> EditorEffects::picture(QString address, bool sheet, int largest) const {
  // The store client is held for the whole load: the catalogue may be given another meanwhile.
  std::shared_ptr<EditorStoreSource> store = store_;
  if (!store) co_return std::nullopt;
  co_return co_await store->picture(std::move(address), sheet, largest);
}

QCoro::Task<void> EditorEffects::apply(Tile tile, EditorDocument* doc, std::optional<Target> target) {
  QPointer<EditorDocument> document(doc);
  QPointer<EditorEffects> self(this);
  setProblem(std::nullopt);
  if (!document) co_return;
  if (available(tile)) {
    place(tile, *document, target);
    co_return;
  }
  if (!tile.storeItem || !store_) co_return;
  std::optional<StoreItem> item;
  for (const StoreItem& s : storeLists_.value(tile.kind))
    if (s.id == *tile.storeItem) item = s;
  if (!item) co_return;
  std::shared_ptr<EditorStoreSource> store = store_;
  if (!store->signedIn()) {
    setProblem(localized("Mağazadan indirmek için stüdyoda hesabınla giriş yap."));
    co_return;
  }
  busy_ = item->id;
  emit changed();
  co_await store->acquire(*item);
  if (!self) co_return;
  busy_.reset();
  emit changed();
  if (const auto failure = store->problem(item->id)) {
    setProblem(*failure);
    co_return;
  }
  if (!document) co_return;
  if (available(tile)) {
    place(tile, *document, target);
  } else if (const Tile rebuilt = resolved(tile); available(rebuilt)) {
    place(rebuilt, *document, target);
  } else {
    setProblem(localized("Paket kuruldu ama bu efekt bulunamadı."));
  }
}

void EditorEffects::place(const Tile& tile, EditorDocument& doc, const std::optional<Target>& target) {
  std::optional<LookHost> host;
  if (target) {
    if (const auto* c = std::get_if<Clip>(&*target)) {
      doc.setSelection({EditorItem::clip(c->clip)});
      host = LookHost{LookHost::Kind::clip, c->clip};
    } else if (const auto* o = std::get_if<Overlay>(&*target)) {
      doc.setSelection({EditorItem::overlay(o->overlay)});
      host = LookHost{LookHost::Kind::overlay, o->overlay};
    } else if (const auto* t = std::get_if<Time>(&*target)) {
      doc.setPlayhead(t->t);
    }
  }
  switch (tile.kind) {
    case Kind::moment:
      doc.operations().addMoment(tile.id);
      return;
    case Kind::look:
      if (target && std::holds_alternative<Layer>(*target)) {
        doc.operations().addFilterLayer(tile.id, std::get<Layer>(*target).t, kFilterLayerLength);
      } else {
        doc.operations().applyLook(EditorEdit::LookItem::Kind::look, tile.id, host);
      }
      return;
    case Kind::lens:
      doc.operations().applyLook(EditorEdit::LookItem::Kind::lens, tile.id, host);
      return;
    case Kind::transition: {
      std::optional<QUuid> cut = doc.transitionTarget();
      if (target)
        if (const auto* c = std::get_if<Cut>(&*target)) cut = c->clip;
      if (!cut) {
        setProblem(localized("Geçiş iki sahne klibinin arasına konur: önce bir kesme seç ya da oynatma "
                             "çizgisini kesmeye getir."));
        return;
      }
      double duration = kTransitionFallback;
      for (const EditorKitItem& item : installed(Kind::transition))
        if (item.id == tile.id && item.duration && *item.duration > 0) duration = *item.duration;
      EditorEdit::Transition transition;
      transition.id = tile.id;
      transition.duration = duration;
      doc.operations().setTransition(*cut, transition);
      doc.setSelection({EditorItem::transition(*cut)});
      return;
    }
  }
}

}  // namespace pellavo
