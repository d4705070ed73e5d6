// The store's replies read strictly, the three lenient members, and the two
// record files written compact and read back equal.

#include "store/client/StoreWire.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

namespace pellavo::store {

namespace {

QJsonObject creatorJson() { return {{"name", "Atölye"}, {"slug", "atolye"}}; }

// The baseline that reads successfully as it stands, so a case that changes one member can blame a
// refusal on that member alone. It leaves out video, rating, review and editorsChoice, which also
// shows that an item may come without them.
QJsonObject itemJson() {
  return {{"id", "3f2504e0-4f89-11d3-9a0c-0305e82c3301"},
          {"slug", "neon"},
          {"kind", "transition"},
          {"title", "Neon"},
          {"summary", "Parlak geçiş"},
          {"tags", QJsonArray{"neon"}},
          {"priceCents", 0},
          {"currency", "TRY"},
          {"status", "published"},
          {"version", "1.0.0"},
          {"kit", 1},
          {"features", QJsonArray()},
          {"creator", creatorJson()},
          {"contents", QJsonArray{QJsonObject{{"type", "transition"}, {"path", "transitions/neon.json"}, {"title", "Neon"}}}},
          {"cover", "https://example.com/c.png"},
          {"sha256", QString(64, 'a')},
          {"bytes", 2048},
          {"acquisitions", 3},
          {"owned", false},
          {"mine", false}};
}

// Carries neither subtitle, titleEn nor subtitleEn; the language cases add them one by one and
// rely on their absence here.
QJsonObject collectionJson() {
  return {{"id", "c1"}, {"slug", "yeni"}, {"kind", "row"}, {"title", "Yeniler"}, {"items", QJsonArray{itemJson()}}};
}

QJsonObject categoryJson() { return {{"id", "gecis"}, {"title", "Geçişler"}, {"count", 4}}; }

QByteArray body(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// Supplies both members a list reply needs, so that a refused body can only be the fault of the
// item put in it.
QByteArray listBody(const QJsonObject& item) { return body({{"items", QJsonArray{item}}, {"open", true}}); }

// Takes the object by value and returns the changed copy, so the shared base stays intact and
// calls can be nested to change several members.
QJsonObject with(QJsonObject o, const QString& key, const QJsonValue& value) {
  // Undefined means the member is absent from the body, while QJsonValue::Null is inserted and
  // sent as an explicit null. The cases need both: a missing "bytes" and a null "title" are
  // separate ways to break an item.
  if (value.isUndefined()) o.remove(key);
  else o.insert(key, value);
  return o;
}

}  // namespace

// Each row pairs a body with the reader it goes through and says whether that reader must yield a
// value. Only success is compared here; the values themselves are checked in the tests that
// follow.
TEST(StoreWire, RepliesReadByTheStrictRules) {
  struct Case {
    const char* name;
    QByteArray body;
    // The readers return different reply types, so each is wrapped in a lambda reduced to
    // has_value() to let all of them share this one column.
    std::function<bool(const QByteArray&)> reads;
    bool readable;
  };
  const auto list = [](const QByteArray& b) { return readListReply(b).has_value(); };
  const auto home = [](const QByteArray& b) { return readHomeReply(b, {true}).has_value(); };
  const auto categories = [](const QByteArray& b) { return readCategoriesReply(b).has_value(); };
  const auto library = [](const QByteArray& b) { return readLibraryReply(b).has_value(); };
  const auto reviews = [](const QByteArray& b) { return readReviewsReply(b).has_value(); };
  const QJsonObject item = itemJson();
  // Holds one collection in "hero" and one item in "trending", so reading the home goes through
  // both nested readers, while the empty arrays show that a section may have no entries but must
  // be there: dropping "rows" is refused.
  const QJsonObject homeJson{{"hero", QJsonArray{collectionJson()}}, {"editorsChoice", QJsonArray()},
                             {"trending", QJsonArray{item}},         {"topRated", QJsonArray()},
                             {"new", QJsonArray()},                  {"rows", QJsonArray()}};
  const QJsonObject reviewsJson{{"average", 4.5}, {"count", 10},    {"histogram", QJsonArray{0, 0, 1, 2, 7}},
                                {"reviews", QJsonArray()}, {"more", false}, {"canRate", true}};
  // The number 1e19 is whole but above the signed 64-bit limit of about 9.22e18, so it must be
  // refused rather than wrapped. A broken item inside "hero" refuses the whole home, whereas a bad
  // "titleEn", a bad category "top" and an acquisition without "item" leave their reply readable.
  const Case cases[] = {
      {"a whole item", listBody(item), list, true},
      {"video, rating and review null", listBody(with(with(with(item, "video", QJsonValue::Null), "rating", QJsonValue::Null),
                                                       "review", QJsonValue::Null)),
       list, true},
      {"bytes missing", listBody(with(item, "bytes", QJsonValue::Undefined)), list, false},
      {"bytes as a text", listBody(with(item, "bytes", "2048")), list, false},
      {"bytes not whole", listBody(with(item, "bytes", 2048.5)), list, false},
      {"bytes past 64 bits", listBody(with(item, "bytes", 1e19)), list, false},
      {"a required text null", listBody(with(item, "title", QJsonValue::Null)), list, false},
      {"editorsChoice as a text", listBody(with(item, "editorsChoice", "yes")), list, false},
      {"a tag that is a number", listBody(with(item, "tags", QJsonArray{"a", 1})), list, false},
      {"a creator without name", listBody(with(item, "creator", QJsonObject{{"slug", "x"}})), list, false},
      {"a content without path",
       listBody(with(item, "contents", QJsonArray{QJsonObject{{"type", "moment"}, {"title", "A"}}})), list, false},
      {"unknown members ignored", listBody(with(item, "somethingNew", QJsonArray{1, 2})), list, true},
      {"a list without open", body({{"items", QJsonArray{item}}}), list, false},
      {"not JSON", "{\"items\":", list, false},
      {"a bare array", "[]", list, false},
      {"a home", body({{"home", homeJson}}), home, true},
      {"a home without rows", body({{"home", with(homeJson, "rows", QJsonValue::Undefined)}}), home, false},
      {"a collection with a bad item",
       body({{"home", with(homeJson, "hero", QJsonArray{with(collectionJson(), "items", QJsonArray{QJsonObject()})})}}),
       home, false},
      {"titleEn a number", body({{"home", with(homeJson, "hero", QJsonArray{with(collectionJson(), "titleEn", 5)})}}),
       home, true},
      {"a category whose top is a text",
       body({{"categories", QJsonArray{with(categoryJson(), "top", "yok")}}}), categories, true},
      {"a category whose top holds an item without id",
       body({{"categories", QJsonArray{with(categoryJson(), "top", QJsonArray{with(item, "id", QJsonValue::Undefined)})}}}),
       categories, true},
      {"a category without count", body({{"categories", QJsonArray{with(categoryJson(), "count", QJsonValue::Undefined)}}}),
       categories, false},
      {"an acquisition without item", body({{"acquisitions", QJsonArray{QJsonObject{{"id", "a"}, {"source", "purchase"}}}}}),
       library, true},
      {"an acquisition without source", body({{"acquisitions", QJsonArray{QJsonObject{{"id", "a"}}}}}), library, false},
      {"reviews", body(reviewsJson), reviews, true},
      {"reviews with a star count as text", body(with(reviewsJson, "histogram", QJsonArray{0, "1"})), reviews, false},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the name tells
  // which row it was.
  for (const Case& c : cases) EXPECT_EQ(c.reads(c.body), c.readable) << c.name;
}

TEST(StoreWire, ValuesReadAsTheyWereSent) {
  QJsonObject item = itemJson();
  item["rating"] = QJsonObject{{"average", 4.25}, {"count", 8}};
  item["review"] = QJsonObject{{"submission", "s1"}, {"status", "rejected"}, {"version", "1.0.1"}, {"reason", "Bulanık"}};
  // This is 2^53 + 1, the first whole number a double cannot hold: a reader going through double
  // would give 9007199254740992. The qint64 cast makes QJsonValue store an integer, so the digits
  // are still intact when the body is written.
  item["bytes"] = qint64(9007199254740993LL);
  const auto read = readListReply(listBody(item));
  // The asserts here and below stop the test before an empty optional or an empty list is
  // dereferenced.
  ASSERT_TRUE(read);
  ASSERT_EQ(read->items.size(), 1u);
  const Item& i = read->items[0];
  EXPECT_EQ(i.bytes, 9007199254740993LL);  // whole numbers keep every digit
  ASSERT_TRUE(i.rating);
  EXPECT_EQ(i.rating->average, 4.25);
  EXPECT_EQ(i.review->reason, "Bulanık");
  EXPECT_FALSE(i.video);
  EXPECT_EQ(i.creator.slug, "atolye");
  EXPECT_TRUE(read->open);

  const auto reviews = readReviewsReply(body({{"average", 4.5}, {"count", 10}, {"histogram", QJsonArray{0, 0, 1, 2, 7}},
                                              {"reviews", QJsonArray()}, {"more", false}, {"canRate", true}}));
  ASSERT_TRUE(reviews);
  EXPECT_EQ(reviews->histogram, (std::vector<int64_t>{0, 0, 1, 2, 7}));

  // The strict table shows only that such a category is accepted; this shows that its unreadable
  // "top" comes out as absent, not as an empty list.
  const auto categories = readCategoriesReply(body({{"categories", QJsonArray{with(categoryJson(), "top", "yok")}}}));
  ASSERT_TRUE(categories);
  EXPECT_FALSE(categories->categories[0].top);
}

TEST(StoreWire, CollectionsTakeTheirEnglishTextsOnlyInEnglish) {
  struct Case {
    const char* name;
    QJsonObject collection;
    bool english;
    QString title, subtitle;
  };
  // The title is "Yeniler" and there is no subtitle. An English text wins only when English is
  // asked for and the member is a non-empty string, and title and subtitle are chosen separately:
  // the last row takes "This week" yet keeps "Yeniler".
  const QJsonObject base = collectionJson();
  const Case cases[] = {
      {"Turkish ignores titleEn", with(base, "titleEn", "New"), false, "Yeniler", ""},
      {"English takes titleEn", with(base, "titleEn", "New"), true, "New", ""},
      {"an empty titleEn keeps the title", with(base, "titleEn", ""), true, "Yeniler", ""},
      {"a numeric titleEn keeps the title", with(base, "titleEn", 3), true, "Yeniler", ""},
      {"no subtitle reads empty", base, true, "Yeniler", ""},
      {"subtitleEn replaces the subtitle", with(with(base, "subtitle", "Bu hafta"), "subtitleEn", "This week"), true,
       "Yeniler", "This week"},
  };
  for (const Case& c : cases) {
    const auto read = readCollection(c.collection, {c.english});
    ASSERT_TRUE(read) << c.name;
    EXPECT_EQ(read->title, c.title) << c.name;
    EXPECT_EQ(read->subtitle, c.subtitle) << c.name;
  }
}

TEST(StoreWire, RecordsWriteCompactAndReadBackEqual) {
  Creator bare;
  bare.name = "Ada";
  // Unset members are left out altogether, not written as null.
  EXPECT_EQ(writeCreator(bare), R"({"name":"Ada"})");
  // The quotes in the name check escaping. The expected text also fixes the member order as id,
  // slug, name and so on, which a QJsonObject could not give, since it keeps its keys sorted.
  Creator full{"c1", "ada", "Ada \"Usta\"", "ada", true, "https://example.com/a.png"};
  EXPECT_EQ(writeCreator(full),
            R"({"id":"c1","slug":"ada","name":"Ada \"Usta\"","handle":"ada","official":true,"avatar":"https://example.com/a.png"})");
  // An unreadable text gives an empty optional, which compares unequal to the creator, so a failed
  // read is reported as a mismatch.
  for (const Creator& c : {bare, full}) EXPECT_EQ(readCreatorFile(writeCreator(c)), c);

  const Published record{"i1", "neon", "1.0.2", QString(64, 'b'), "u1", "2026-03-01T12:00:00Z"};
  // Index 0 means the text starts with these two members in this order; the rest is covered by the
  // round trip on the next line.
  EXPECT_EQ(writePublished(record).indexOf(R"({"item":"i1","slug":"neon")"), 0);
  EXPECT_EQ(readPublishedFile(writePublished(record)), record);
  // Five of the record's six fields are given and the time is left out, which is enough to refuse
  // it.
  EXPECT_FALSE(readPublishedFile(R"({"item":"i1","slug":"neon","version":"1","digest":"d","owner":"u1"})"));
}

// The name comes first, then the handle behind an "@", then the fallback. A handle that is set but
// empty still counts, hence the bare "@"; only an absent handle reaches the fallback text.
TEST(StoreWire, CreatorsShowANameAHandleOrTheFallback) {
  const auto named = [](QString name, std::optional<QString> handle) {
    Creator c;
    c.name = std::move(name);
    c.handle = std::move(handle);
    return c.displayName();
  };
  EXPECT_EQ(named("Ada", "ada"), "Ada");
  EXPECT_EQ(named("", "ada"), "@ada");
  EXPECT_EQ(named("", ""), "@");
  EXPECT_EQ(named("", std::nullopt), "Adsız yaratıcı");
  // The language is shared state of the process. The Turkish check above relies on it being "tr"
  // at the start, and the last line puts it back for tests that run later.
  forTesting::setRunningLanguage(QStringLiteral("en"));
  EXPECT_EQ(named("", std::nullopt), "Unnamed creator");
  forTesting::setRunningLanguage(QStringLiteral("tr"));
}

}  // namespace pellavo::store
