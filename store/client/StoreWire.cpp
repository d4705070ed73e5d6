#include "store/client/StoreWire.h"

#include "store/client/StoreFields.h"

#include "support/Localized.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace pellavo::store {

namespace {

std::optional<QStringList> textList(const QJsonValue& v) { return Fields::readTexts(v); }


std::optional<Rating> readRating(const QJsonValue& json) {
  Fields f(json);
  Rating r;
  r.average = f.number("average");
  r.count = f.integer("count");
  return done(f, r);
}

std::optional<ReviewState> readReviewState(const QJsonValue& json) {
  Fields f(json);
  ReviewState r;
  r.submission = f.text("submission");
  r.status = f.text("status");
  r.version = f.text("version");
  r.reason = f.optText("reason");
  return done(f, r);
}

std::optional<Content> readContent(const QJsonValue& json) {
  Fields f(json);
  Content c;
  c.type = f.text("type");
  c.path = f.text("path");
  c.title = f.text("title");
  c.cameras = f.optInteger("cameras");
  c.screens = f.optInteger("screens");
  c.on = f.optObject<QStringList>("on", textList);
  c.preview = f.optText("preview");
  c.previewVertical = f.optText("previewVertical");
  c.previewVideo = f.optText("previewVideo");
  return done(f, c);
}

std::optional<Review> readReview(const QJsonValue& json) {
  Fields f(json);
  Review r;
  r.id = f.text("id");
  r.rating = f.integer("rating");
  r.title = f.text("title");
  r.body = f.text("body");
  r.version = f.text("version");
  r.author = f.text("author");
  r.avatar = f.optText("avatar");
  r.mine = f.optFlag("mine");
  r.reply = f.optText("reply");
  r.updatedAt = f.text("updatedAt");
  return done(f, r);
}

std::optional<Collection> readCollectionIn(const QJsonValue& json, bool english) {
  Fields f(json);
  Collection c;
  c.id = f.text("id");
  c.slug = f.text("slug");
  c.kind = f.text("kind");
  c.title = f.text("title");
  c.subtitle = f.optText("subtitle").value_or(QString());
  const auto titleEn = f.lenient<QString>("titleEn", Fields::readText);
  const auto subtitleEn = f.lenient<QString>("subtitleEn", Fields::readText);
  if (english) {
    if (titleEn && !titleEn->isEmpty()) c.title = *titleEn;
    if (subtitleEn && !subtitleEn->isEmpty()) c.subtitle = *subtitleEn;
  }
  c.items = f.list<Item>("items", readItem);
  return done(f, c);
}

std::optional<QJsonValue> decodeBody(const QByteArray& body) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return QJsonValue(doc.object());
}

template <class T, class Read>
std::optional<T> fromBody(const QByteArray& body, Read read) {
  const auto json = decodeBody(body);
  if (!json) return std::nullopt;
  return read(*json);
}

std::optional<LibraryAcquisition> readAcquisition(const QJsonValue& json) {
  Fields f(json);
  LibraryAcquisition a;
  a.id = f.text("id");
  a.source = f.text("source");
  a.item = f.optObject<Item>("item", readItem);
  return done(f, a);
}

// Members written in field order, compact; Qt's objects would sort them.
class CompactWriter {
 public:
  void text(const char* key, const QString& value) { member(key, QJsonValue(value)); }
  void text(const char* key, const std::optional<QString>& value) {
    if (value) text(key, *value);
  }
  void flag(const char* key, const std::optional<bool>& value) {
    if (value) member(key, QJsonValue(*value));
  }
  QByteArray finish() { return "{" + out_ + "}"; }

 private:
  void member(const char* key, const QJsonValue& value) {
    // One-element arrays give each JSON text exactly as Qt escapes it.
    QByteArray pair = QJsonDocument(QJsonArray{QString::fromUtf8(key), value}).toJson(QJsonDocument::Compact);
    pair = pair.mid(1, pair.size() - 2);
    const qsizetype comma = pair.indexOf("\",") + 1;
    if (!out_.isEmpty()) out_ += ',';
    out_ += pair.left(comma) + ':' + pair.mid(comma + 1);
  }
  QByteArray out_;
};

}  // namespace

QString Creator::displayName() const {
  if (!name.isEmpty()) return name;
  if (handle) return QStringLiteral("@") + *handle;
  return localized("Adsız yaratıcı");
}

std::vector<const Item*> Home::allItems() const {
  std::vector<const Item*> out;
  for (const Collection& c : hero)
    for (const Item& i : c.items) out.push_back(&i);
  for (const auto* list : {&editorsChoice, &trending, &topRated, &fresh})
    for (const Item& i : *list) out.push_back(&i);
  for (const Collection& c : rows)
    for (const Item& i : c.items) out.push_back(&i);
  return out;
}

Reading Reading::application() {
  static const bool english = appLanguage() == QLatin1String("en");
  return {english};
}

std::optional<Creator> readCreator(const QJsonValue& json) {
  Fields f(json);
  Creator c;
  c.id = f.optText("id");
  c.slug = f.optText("slug");
  c.name = f.text("name");
  c.handle = f.optText("handle");
  c.official = f.optFlag("official");
  c.avatar = f.optText("avatar");
  return done(f, c);
}

std::optional<Item> readItem(const QJsonValue& json) {
  Fields f(json);
  Item i;
  i.id = f.text("id");
  i.slug = f.text("slug");
  i.kind = f.text("kind");
  i.title = f.text("title");
  i.summary = f.text("summary");
  i.tags = f.object<QStringList>("tags", textList);
  i.priceCents = f.integer("priceCents");
  i.currency = f.text("currency");
  i.status = f.text("status");
  i.version = f.text("version");
  i.kit = f.integer("kit");
  i.features = f.object<QStringList>("features", textList);
  i.creator = f.object<Creator>("creator", readCreator);
  i.contents = f.list<Content>("contents", readContent);
  i.cover = f.text("cover");
  i.video = f.optText("video");
  i.sha256 = f.text("sha256");
  i.bytes = f.integer("bytes");
  i.acquisitions = f.integer("acquisitions");
  i.owned = f.flag("owned");
  i.mine = f.flag("mine");
  i.sourceId = f.optText("sourceId");
  i.rating = f.optObject<Rating>("rating", readRating);
  i.editorsChoice = f.optFlag("editorsChoice");
  i.editorsNote = f.optText("editorsNote");
  i.releaseNotes = f.optText("releaseNotes");
  i.category = f.optText("category");
  i.updatedAt = f.optText("updatedAt");
  i.review = f.optObject<ReviewState>("review", readReviewState);
  return done(f, i);
}

std::optional<Collection> readCollection(const QJsonValue& json, Reading reading) {
  return readCollectionIn(json, reading.english);
}

std::optional<Category> readCategory(const QJsonValue& json) {
  Fields f(json);
  Category c;
  c.id = f.text("id");
  c.kind = f.optText("kind");
  c.title = f.text("title");
  c.count = f.integer("count");
  c.soon = f.optFlag("soon");
  c.top = f.lenient<std::vector<Item>>("top", [](const QJsonValue& v) { return Fields::readList<Item>(v, readItem); });
  return done(f, c);
}

std::optional<Reviews> readReviews(const QJsonValue& json) {
  Fields f(json);
  Reviews r;
  r.average = f.number("average");
  r.count = f.integer("count");
  r.histogram = f.list<int64_t>("histogram", Fields::readInteger);
  r.reviews = f.list<Review>("reviews", readReview);
  r.more = f.flag("more");
  r.mine = f.optObject<Review>("mine", readReview);
  r.canRate = f.flag("canRate");
  return done(f, r);
}

std::optional<Published> readPublished(const QJsonValue& json) {
  Fields f(json);
  Published p;
  p.item = f.text("item");
  p.slug = f.text("slug");
  p.version = f.text("version");
  p.digest = f.text("digest");
  p.owner = f.text("owner");
  p.at = f.text("at");
  return done(f, p);
}

std::optional<ListReply> readListReply(const QByteArray& body) {
  return fromBody<ListReply>(body, [](const QJsonValue& json) -> std::optional<ListReply> {
    Fields f(json);
    ListReply r;
    r.items = f.list<Item>("items", readItem);
    r.open = f.flag("open");
    return done(f, r);
  });
}

std::optional<HomeReply> readHomeReply(const QByteArray& body, Reading reading) {
  return fromBody<HomeReply>(body, [reading](const QJsonValue& json) -> std::optional<HomeReply> {
    Fields outer(json);
    const auto readHome = [reading](const QJsonValue& value) -> std::optional<Home> {
      Fields f(value);
      const auto collection = [reading](const QJsonValue& v) { return readCollectionIn(v, reading.english); };
      Home h;
      h.hero = f.list<Collection>("hero", collection);
      h.editorsChoice = f.list<Item>("editorsChoice", readItem);
      h.trending = f.list<Item>("trending", readItem);
      h.topRated = f.list<Item>("topRated", readItem);
      h.fresh = f.list<Item>("new", readItem);
      h.rows = f.list<Collection>("rows", collection);
      return done(f, h);
    };
    std::optional<Home> home = outer.lenient<Home>("home", readHome);
    if (!home) return std::nullopt;  // required: missing, null or unreadable
    return done(outer, HomeReply{std::move(*home)});
  });
}

std::optional<CategoriesReply> readCategoriesReply(const QByteArray& body) {
  return fromBody<CategoriesReply>(body, [](const QJsonValue& json) -> std::optional<CategoriesReply> {
    Fields f(json);
    CategoriesReply r;
    r.categories = f.list<Category>("categories", readCategory);
    return done(f, r);
  });
}

std::optional<MineReply> readMineReply(const QByteArray& body) {
  return fromBody<MineReply>(body, [](const QJsonValue& json) -> std::optional<MineReply> {
    Fields f(json);
    MineReply r;
    r.items = f.list<Item>("items", readItem);
    return done(f, r);
  });
}

std::optional<ItemReply> readItemReply(const QByteArray& body) {
  return fromBody<ItemReply>(body, [](const QJsonValue& json) -> std::optional<ItemReply> {
    Fields f(json);
    ItemReply r{f.object<Item>("item", readItem)};
    return done(f, r);
  });
}

std::optional<AcquireReply> readAcquireReply(const QByteArray& body) {
  return fromBody<AcquireReply>(body, [](const QJsonValue& json) -> std::optional<AcquireReply> {
    Fields outer(json);
    const auto acquisition = outer.lenient<AcquireReply>("acquisition", [](const QJsonValue& v) -> std::optional<AcquireReply> {
      Fields f(v);
      AcquireReply r;
      r.id = f.text("id");
      r.item = f.object<Item>("item", readItem);
      return done(f, r);
    });
    if (!acquisition) return std::nullopt;
    return done(outer, *acquisition);
  });
}

std::optional<LibraryReply> readLibraryReply(const QByteArray& body) {
  return fromBody<LibraryReply>(body, [](const QJsonValue& json) -> std::optional<LibraryReply> {
    Fields f(json);
    LibraryReply r;
    r.acquisitions = f.list<LibraryAcquisition>("acquisitions", readAcquisition);
    return done(f, r);
  });
}

std::optional<Reviews> readReviewsReply(const QByteArray& body) { return fromBody<Reviews>(body, readReviews); }
std::optional<Creator> readCreatorFile(const QByteArray& bytes) { return fromBody<Creator>(bytes, readCreator); }
std::optional<Published> readPublishedFile(const QByteArray& bytes) { return fromBody<Published>(bytes, readPublished); }

QByteArray writeCreator(const Creator& c) {
  CompactWriter w;
  w.text("id", c.id);
  w.text("slug", c.slug);
  w.text("name", c.name);
  w.text("handle", c.handle);
  w.flag("official", c.official);
  w.text("avatar", c.avatar);
  return w.finish();
}

QByteArray writePublished(const Published& p) {
  CompactWriter w;
  w.text("item", p.item);
  w.text("slug", p.slug);
  w.text("version", p.version);
  w.text("digest", p.digest);
  w.text("owner", p.owner);
  w.text("at", p.at);
  return w.finish();
}

std::optional<Content> readContentOf(const QJsonValue& json) { return readContent(json); }

QString refusalText(const QString& code, const QString& message) {
  static const std::pair<QLatin1String, const char*> known[] = {
      {QLatin1String("payment_required"), "Bu paketi edinmek için önce satın alman gerekiyor."},
      {QLatin1String("forbidden"), "Hesabının bunu yapmaya izni yok."},
      {QLatin1String("not_found"), "Mağaza bunu bulamadı; kaldırılmış olabilir."},
      {QLatin1String("unauthorized"), "Oturumun kapanmış. Yeniden giriş yap."},
      {QLatin1String("account_suspended"), "Hesabın askıya alınmış."},
      {QLatin1String("terms_required"), "Yayımlamadan önce mağaza koşullarını kabul etmelisin."},
      {QLatin1String("conflict"), "Bu arada durum değişti; bu artık yapılamıyor."},
      {QLatin1String("bad_package"), "Mağaza paketi okuyamadı."},
      {QLatin1String("bad_request"), "Mağaza isteği kabul etmedi. Biraz sonra yeniden dene."},
      {QLatin1String("invalid"), "Mağaza isteği kabul etmedi. Biraz sonra yeniden dene."},
  };
  for (const auto& [knownCode, text] : known)
    if (code == knownCode) return localized(text);
  return message;
}

}  // namespace pellavo::store
