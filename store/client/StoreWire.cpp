/*
 * Turns the store service's JSON into the plain values of the header, and writes the two small
 * record files back as JSON. A reply body first passes decodeBody, which insists on an object at
 * the top; fromBody then hands that object to a reader, and the nested readers (creator, contents,
 * rating, review) are passed down as arguments. Failure travels upwards as an empty optional, so a
 * caller gets a complete value or nothing, with no hint of which member was at fault. Writing goes
 * through CompactWriter, whose keys have to match the ones the readers ask for.
 */
#include "store/client/StoreWire.h"

#include "store/client/StoreFields.h"

#include "support/Localized.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace pellavo::store {

namespace {

// Each field() pairs a JSON key with the member it fills. The member's type carries the rule: a
// plain member is required, a std::optional one may be absent. Changing a type in the header
// therefore changes which replies are accepted.
std::optional<Rating> readRating(const QJsonValue& json) {
  return readRecord<Rating>(json, field("average", &Rating::average), field("count", &Rating::count));
}

std::optional<ReviewState> readReviewState(const QJsonValue& json) {
  using R = ReviewState;
  return readRecord<R>(json, field("submission", &R::submission), field("status", &R::status),
                       field("version", &R::version), field("reason", &R::reason));
}

std::optional<Content> readContent(const QJsonValue& json) {
  using C = Content;
  return readRecord<C>(json, field("type", &C::type), field("path", &C::path), field("title", &C::title),
                       field("cameras", &C::cameras), field("screens", &C::screens), field("on", &C::on),
                       field("preview", &C::preview), field("previewVertical", &C::previewVertical),
                       field("previewVideo", &C::previewVideo));
}

std::optional<Review> readReview(const QJsonValue& json) {
  using R = Review;
  return readRecord<R>(json, field("id", &R::id), field("rating", &R::rating), field("title", &R::title),
                       field("body", &R::body), field("version", &R::version), field("author", &R::author),
                       field("avatar", &R::avatar), field("mine", &R::mine), field("reply", &R::reply),
                       field("updatedAt", &R::updatedAt));
}

// Shared by readCollection and the home page reader, so both choose the language the same way. The
// members are filled one after another and the result only counts once done() has confirmed that f
// met no broken required member.
std::optional<Collection> readCollectionIn(const QJsonValue& json, bool english) {
  Fields f(json);
  Collection c;
  c.id = f.text("id");
  c.slug = f.text("slug");
  c.kind = f.text("kind");
  c.title = f.text("title");
  c.subtitle = f.optText("subtitle").value_or(QString());
  // Lenient, so an English text of the wrong kind reads as absent and does not cost the whole
  // collection.
  const auto titleEn = f.lenient<QString>("titleEn", Fields::readText);
  const auto subtitleEn = f.lenient<QString>("subtitleEn", Fields::readText);
  // An empty translation does not replace the main text: with title "Yeni" and titleEn "" the
  // title stays "Yeni", with titleEn "New" it becomes "New". Title and subtitle are decided
  // separately, so one may be English while the other is not.
  if (english) {
    if (titleEn && !titleEn->isEmpty()) c.title = *titleEn;
    if (subtitleEn && !subtitleEn->isEmpty()) c.subtitle = *subtitleEn;
  }
  c.items = f.list<Item>("items", readItem);
  return done(f, c);
}

// None for an empty body, malformed JSON, or a valid document whose top is an array; the readers
// can count on an object.
std::optional<QJsonValue> decodeBody(const QByteArray& body) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return QJsonValue(doc.object());
}

// `read` must give an optional of T. A body that is not JSON and one the reader turns down both
// come back as none, so callers cannot tell them apart.
template <class T, class Read>
std::optional<T> fromBody(const QByteArray& body, Read read) {
  const auto json = decodeBody(body);
  if (!json) return std::nullopt;
  return read(*json);
}

// The item is optional here, unlike in AcquireReply: an acquisition that comes without one is
// still listed.
std::optional<LibraryAcquisition> readAcquisition(const QJsonValue& json) {
  using A = LibraryAcquisition;
  return readRecord<A>(json, field("id", &A::id), field("source", &A::source), field("item", &A::item, readItem));
}

// Members written in field order, compact; Qt's objects would sort them.
class CompactWriter {
 public:
  void text(const char* key, const QString& value) { member(key, QJsonValue(value)); }
  // An absent value writes no key at all, not a null. A present but empty one is written as "".
  void text(const char* key, const std::optional<QString>& value) {
    if (value) text(key, *value);
  }
  // False is written out when present, so "official": false and no "official" at all stay distinct
  // when read back.
  void flag(const char* key, const std::optional<bool>& value) {
    if (value) member(key, QJsonValue(*value));
  }
  QByteArray finish() { return "{" + out_ + "}"; }

 private:
  void member(const char* key, const QJsonValue& value) {
    // One-element arrays give each JSON text exactly as Qt escapes it.
    QByteArray pair = QJsonDocument(QJsonArray{QString::fromUtf8(key), value}).toJson(QJsonDocument::Compact);
    pair = pair.mid(1, pair.size() - 2);
    // The pair looks like "id","x" at this point. The first quote followed by a comma ends the
    // key, so comma is 4: the left part is "id", a colon takes the comma's place and the rest is
    // "x". The same sequence inside a value does no harm because the key's comes first, but a key
    // must not contain it itself.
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

// The pointers lead into this Home's own vectors. They hold only while it lives and its lists are
// not changed, so never call this on a temporary and keep the result.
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
  // Fixed at the first call. A later change of language does not reach collections read through
  // the default argument; pass a Reading to choose another.
  static const bool english = appLanguage() == QLatin1String("en");
  return {english};
}

std::optional<Creator> readCreator(const QJsonValue& json) {
  using C = Creator;
  return readRecord<C>(json, field("id", &C::id), field("slug", &C::slug), field("name", &C::name),
                       field("handle", &C::handle), field("official", &C::official), field("avatar", &C::avatar));
}

std::optional<Item> readItem(const QJsonValue& json) {
  using I = Item;
  // A new Item member needs its own field() here, otherwise it silently keeps its default. A
  // broken nested value, such as one content entry without a path, makes the whole item
  // unreadable.
  return readRecord<I>(
      json, field("id", &I::id), field("slug", &I::slug), field("kind", &I::kind), field("title", &I::title),
      field("summary", &I::summary), field("tags", &I::tags), field("priceCents", &I::priceCents),
      field("currency", &I::currency), field("status", &I::status), field("version", &I::version),
      field("kit", &I::kit), field("features", &I::features), field("creator", &I::creator, readCreator),
      field("contents", &I::contents, readContent), field("cover", &I::cover), field("video", &I::video),
      field("sha256", &I::sha256), field("bytes", &I::bytes), field("acquisitions", &I::acquisitions),
      field("owned", &I::owned), field("mine", &I::mine), field("sourceId", &I::sourceId),
      field("rating", &I::rating, readRating), field("editorsChoice", &I::editorsChoice),
      field("editorsNote", &I::editorsNote), field("releaseNotes", &I::releaseNotes), field("category", &I::category),
      field("updatedAt", &I::updatedAt), field("review", &I::review, readReviewState));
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
  // Trouble among the leading items leaves the category itself readable, whereas a wrong "kind" or
  // "soon" does not.
  c.top = f.lenient<std::vector<Item>>("top", [](const QJsonValue& v) { return Fields::readList<Item>(v, readItem); });
  return done(f, c);
}

std::optional<Reviews> readReviews(const QJsonValue& json) {
  using R = Reviews;
  // The same reader serves the list entries and the account's own review in "mine", which may be
  // absent. Check the histogram's size before indexing it by stars, since its length comes from
  // the service.
  return readRecord<R>(json, field("average", &R::average), field("count", &R::count),
                       field("histogram", &R::histogram, Fields::readInteger),
                       field("reviews", &R::reviews, readReview), field("more", &R::more),
                       field("mine", &R::mine, readReview), field("canRate", &R::canRate));
}

std::optional<Published> readPublished(const QJsonValue& json) {
  using P = Published;
  return readRecord<P>(json, field("item", &P::item), field("slug", &P::slug), field("version", &P::version),
                       field("digest", &P::digest), field("owner", &P::owner), field("at", &P::at));
}

// One unreadable item empties the whole reply. StoreCenter::restoreBuiltins then stops before
// writing its setting, so a later run tries again.
std::optional<ListReply> readListReply(const QByteArray& body) {
  return fromBody<ListReply>(body, [](const QJsonValue& json) {
    return readRecord<ListReply>(json, field("items", &ListReply::items, readItem), field("open", &ListReply::open));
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
      // The key is "new", a reserved word in C++, hence the member's other name.
      h.fresh = f.list<Item>("new", readItem);
      h.rows = f.list<Collection>("rows", collection);
      return done(f, h);
    };
    // The lenient read gives an optional, which the next line turns back into a requirement. Any
    // broken collection or item inside the page ends up here as none.
    std::optional<Home> home = outer.lenient<Home>("home", readHome);
    if (!home) return std::nullopt;  // required: missing, null or unreadable
    return done(outer, HomeReply{std::move(*home)});
  });
}

std::optional<CategoriesReply> readCategoriesReply(const QByteArray& body) {
  return fromBody<CategoriesReply>(body, [](const QJsonValue& json) {
    return readRecord<CategoriesReply>(json, field("categories", &CategoriesReply::categories, readCategory));
  });
}

std::optional<MineReply> readMineReply(const QByteArray& body) {
  return fromBody<MineReply>(body, [](const QJsonValue& json) {
    return readRecord<MineReply>(json, field("items", &MineReply::items, readItem));
  });
}

std::optional<ItemReply> readItemReply(const QByteArray& body) {
  // f.object gives a plain Item even when reading fails; only done() tells whether r may be used.
  return fromBody<ItemReply>(body, [](const QJsonValue& json) -> std::optional<ItemReply> {
    Fields f(json);
    ItemReply r{f.object<Item>("item", readItem)};
    return done(f, r);
  });
}

std::optional<AcquireReply> readAcquireReply(const QByteArray& body) {
  return fromBody<AcquireReply>(body, [](const QJsonValue& json) -> std::optional<AcquireReply> {
    Fields outer(json);
    // Flattens {"acquisition": {"id": …, "item": {…}}} into one AcquireReply. The inner Fields
    // checks the members, the outer one the wrapper, and both must pass.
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
  return fromBody<LibraryReply>(body, [](const QJsonValue& json) {
    return readRecord<LibraryReply>(json, field("acquisitions", &LibraryReply::acquisitions, readAcquisition));
  });
}

// These three have no wrapper key: the body's top object is the record itself.
std::optional<Reviews> readReviewsReply(const QByteArray& body) { return fromBody<Reviews>(body, readReviews); }
std::optional<Creator> readCreatorFile(const QByteArray& bytes) { return fromBody<Creator>(bytes, readCreator); }
std::optional<Published> readPublishedFile(const QByteArray& bytes) { return fromBody<Published>(bytes, readPublished); }

// Has to stay readable by readCreatorFile: the name is written even when empty because the reader
// requires it, while the optional members may be left out.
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

// All six members are required by readPublished, so each is written, empty or not.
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

// Gives other files access to the reader that is private to this one.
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
  // Codes match exactly, case included. The table keeps the source sentences and the translation
  // is looked up at each call. An unknown or empty code falls through to the service's message,
  // which may itself be empty.
  for (const auto& [knownCode, text] : known)
    if (code == knownCode) return localized(text);
  return message;
}

}  // namespace pellavo::store
