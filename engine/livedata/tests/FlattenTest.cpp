/*
 * Checks how a JSON reply becomes two flat tables, one from dotted path to scalar and one from
 * path to array length, and what is then read out of them. A text goes through parseDataReply,
 * flattenJSON fills both tables under a key, and dataFields, dataLists and dataFieldPaths pick
 * paths from the result. The guesses for a text and a picture member work on what dataFieldPaths
 * finds. The tests share no state. Several expectations compare whole string lists, so the order
 * of the paths is checked along with their names.
 */
#include "engine/livedata/FlattenJSON.h"
#include "engine/livedata/ListGuesses.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace pellavo;

namespace {

struct Flat {
  DataValues values;
  DataCounts arrays;
};

// The parse result is dereferenced unchecked, so `json` must be one valid value; malformed text
// belongs in the DataReply test.
Flat flatten(const QByteArray& json, const QString& key) {
  Flat f;
  flattenJSON(*parseDataReply(json), key, f.values, f.arrays);
  return f;
}

QStringList firsts(const auto& list) {
  QStringList out;
  for (const auto& [path, v] : list) out << path;
  return out;
}

}  // namespace

TEST(FlattenJSON, ScalarsObjectsAndArrays) {
  // A bare scalar is stored under the key itself, with no dot. It is no field below the key, so
  // dataFields stays empty even with elements asked for.
  const Flat bare = flatten("42", QStringLiteral("kur"));
  EXPECT_EQ(bare.values, (DataValues{{QStringLiteral("kur"), 42.0}}));
  EXPECT_TRUE(bare.arrays.isEmpty());
  EXPECT_TRUE(dataFields(bare.values, QStringLiteral("kur"), true).empty());

  const Flat f = flatten(R"({"a": null, "b": true, "c": 1.0, "d": "x", "e": [], "f": [{"n": 1}, {"n": 2}, {"n": 3}]})",
                         QStringLiteral("k"));
  EXPECT_FALSE(f.values.contains(QStringLiteral("k.a")));
  EXPECT_EQ(f.values.value(QStringLiteral("k.b")), DataValue(true));
  EXPECT_EQ(f.values.value(QStringLiteral("k.c")), DataValue(1.0));
  // The fallback of -1 tells a recorded length of 0 from a path that is missing.
  EXPECT_EQ(f.arrays.value(QStringLiteral("k.e"), -1), 0);
  EXPECT_EQ(f.arrays.value(QStringLiteral("k.f")), 3);
  EXPECT_EQ(f.values.value(QStringLiteral("k.f.2.n")), DataValue(3.0));
  // The empty array is no list; fields without elements leave out k.f.*.
  EXPECT_EQ(firsts(dataLists(f.arrays, QStringLiteral("k"))), QStringList{QStringLiteral("k.f")});
  EXPECT_EQ(firsts(dataFields(f.values, QStringLiteral("k"), false)),
            (QStringList{QStringLiteral("k.b"), QStringLiteral("k.c"), QStringLiteral("k.d")}));
  // Paths are relative to the element and merged: k.f.0.n, k.f.1.n and k.f.2.n give one "n".
  EXPECT_EQ(firsts(dataFieldPaths(f.values, QStringLiteral("k.f"))), QStringList{QStringLiteral("n")});
}

TEST(FlattenJSON, LongArraysStoreFiveHundredAndCountAll) {
  QJsonArray big;
  for (int i = 0; i < 1200; ++i) big.append(i);
  DataValues values;
  DataCounts arrays;
  flattenJSON(big, QStringLiteral("l"), values, arrays);
  EXPECT_EQ(arrays.value(QStringLiteral("l")), 1200);
  EXPECT_EQ(values.size(), 500);
  EXPECT_TRUE(values.contains(QStringLiteral("l.499")));
  EXPECT_FALSE(values.contains(QStringLiteral("l.500")));
  // Plain texts have no members below the element.
  EXPECT_TRUE(dataFieldPaths(values, QStringLiteral("l")).empty());
}

TEST(FlattenJSON, IndexComponentsNaturalOrderAndDisplay) {
  struct Case {
    const char* path;
    bool index;
  };
  // A component counts as an index when all of it is numeric, which is why "1x" and the empty part
  // of "a..b" do not. Numeric is wider than 0-9: Arabic-Indic digits and the fraction sign count
  // too.
  const Case cases[] = {{"a.b", false}, {"a.0.b", true}, {"123", true}, {"a..b", false}, {"", false},
                        {"a.١٢", true},  {"a.½", true},   {"a.1x", false}};
  for (const Case& c : cases) EXPECT_EQ(hasIndexComponent(QString::fromUtf8(c.path)), c.index) << c.path;
  // A key of digits only hides all its fields and lists unless elements are asked for.
  const Flat digits = flatten(R"({"a": 1, "l": [1]})", QStringLiteral("2024"));
  EXPECT_TRUE(dataFields(digits.values, QStringLiteral("2024"), false).empty());
  EXPECT_TRUE(dataLists(digits.arrays, QStringLiteral("2024")).empty());
  // The two are 2024.a and 2024.l.0.
  EXPECT_EQ(dataFields(digits.values, QStringLiteral("2024"), true).size(), 2u);

  // Plain character order would put item10 before item2, since '1' sorts before '2', and Banana
  // before apple, since capitals come first.
  EXPECT_TRUE(naturalLess(QStringLiteral("k.item2"), QStringLiteral("k.item10")));
  EXPECT_TRUE(naturalLess(QStringLiteral("k.apple"), QStringLiteral("k.Banana")));
  EXPECT_EQ(displayPath(QStringLiteral("yayin.izleyici.toplam"), QStringLiteral("yayin")),
            QStringLiteral("izleyici \u203A toplam"));
  // Without a key nothing is cut off the front, and the empty component between the two dots is
  // dropped.
  EXPECT_EQ(displayPath(QStringLiteral("yayin..izleyici.toplam")),
            QStringLiteral("yayin \u203A izleyici \u203A toplam"));
}

TEST(DataReply, ScalarsAndDocumentsOnlyOneValue) {
  EXPECT_EQ(*parseDataReply("\"a\""), QJsonValue(QStringLiteral("a")));
  // A reply of null is a successful parse that holds null, not a failure.
  EXPECT_TRUE(parseDataReply("null")->isNull());
  EXPECT_TRUE(parseDataReply(" {\"a\":1} ")->isObject());
  for (const char* bad : {"", "1,2", "{", "]", "<html>", "1 2", "[1]]"})
    EXPECT_FALSE(parseDataReply(bad).ok()) << bad;
}

TEST(ListGuesses, TextAndPictureMembers) {
  // The ending is matched without regard to case and the query is ignored. Without an ending, a
  // telling last path part such as "avatar" is enough, while words in the host or query do not
  // count.
  EXPECT_TRUE(isImageAddress(QStringLiteral("https://x.test/a/b.JPG?s=1")));
  EXPECT_TRUE(isImageAddress(QStringLiteral("https://x.test/u/avatar")));
  EXPECT_FALSE(isImageAddress(QStringLiteral("https://x.test/u/profile")));
  EXPECT_FALSE(isImageAddress(QStringLiteral("https://logo.test/profile?img=logo.png")));
  EXPECT_FALSE(isImageAddress(QStringLiteral("HTTPS://x.test/a.png")));
  EXPECT_FALSE(isImageAddress(QStringLiteral("file:///a.png")));

  struct Case {
    const char* json;
    std::optional<QString> text;
    std::optional<QString> picture;
  };
  // A member called name wins over title, whatever its case, and also when nested, as user.name
  // beats a. With no telling name the first path is taken, a before b, but a picture member is
  // passed over, so n is the text beside pic. Elements that are plain texts have no members to
  // guess from.
  const Case cases[] = {
      {R"([{"baslik": "Çay", "fiyat": 12, "resim": "https://x.test/cay.jpg"}])", QStringLiteral("baslik"),
       QStringLiteral("resim")},
      {R"([{"title": "T", "Name": "N"}])", QStringLiteral("Name"), std::nullopt},
      {R"([{"user": {"name": "n"}, "a": "b"}])", QStringLiteral("user.name"), std::nullopt},
      {R"([{"b": 1, "a": 2}])", QStringLiteral("a"), std::nullopt},
      {R"([{"pic": "https://x.test/p.png", "n": 1}])", QStringLiteral("n"), QStringLiteral("pic")},
      {R"(["a", "b"])", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const Flat f = flatten(c.json, QStringLiteral("k"));
    const auto members = dataFieldPaths(f.values, QStringLiteral("k"));
    EXPECT_EQ(guessTextFieldIn(members), c.text) << c.json;
    EXPECT_EQ(guessImageFieldIn(members), c.picture) << c.json;
  }
}
