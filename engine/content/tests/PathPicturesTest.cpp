/*
 * Checks how a layer's picture path becomes a picture. fillPathTemplate puts data values into a
 * path or refuses it, the renderer sorts paths into remote, video, GIF and still, and
 * StillImageCache decodes still files and keeps them under a byte cap. StudioPathPictures supplies
 * the symbol images. The cache tests write real files to a temporary folder and tell a hit from a
 * new read by the decode counter.
 */
#include "engine/content/tests/ContentTestSupport.h"

#include "engine/content/StudioPathPictures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using namespace contenttest;

// A value may fill in a name, but the place must be fixed by the template: an absolute path, or an
// https address whose host is written out. Values with a slash, backslash, colon or line break are
// refused, and so is "..". A path without tokens comes back unchanged, and in web addresses the
// value is percent-encoded, so "a b?c#d" becomes "a%20b%3Fc%23d" and cannot start a query or
// fragment.
TEST(PathTemplates, DataFillsANameNeverAPlace) {
  TableData data;
  data.values.insert(QStringLiteral("takım"), QStringLiteral("aslanlar"));
  data.values.insert(QStringLiteral("kaçış"), QStringLiteral("../../etc/passwd"));
  data.values.insert(QStringLiteral("bölü"), QStringLiteral("a/b"));
  data.values.insert(QStringLiteral("ters"), QStringLiteral("a\\b"));
  data.values.insert(QStringLiteral("şema"), QStringLiteral("file:x"));
  data.values.insert(QStringLiteral("adres"), QStringLiteral("https://evil.example/x.png"));
  data.values.insert(QStringLiteral("boşluk"), QStringLiteral("a b?c#d"));
  data.values.insert(QStringLiteral("satır"), QStringLiteral("a\nb"));
  data.values.insert(QStringLiteral("nokta"), QStringLiteral(".."));
  struct Case {
    const char* path;
    // Empty means that the whole path must be refused, not filled in part.
    std::optional<const char*> filled;
  };
  const Case cases[] = {
      {"/media/{{takım}}.png", "/media/aslanlar.png"},
      {"/media/{{takım}}/{{takım}}.png", "/media/aslanlar/aslanlar.png"},
      {"/media/plain.png", "/media/plain.png"},
      {"/media/{{kaçış}}.png", std::nullopt},
      {"/media/{{nokta}}/x.png", std::nullopt},
      {"/media/{{bölü}}.png", std::nullopt},
      {"/media/{{ters}}.png", std::nullopt},
      {"/media/{{şema}}.png", std::nullopt},
      {"/media/{{satır}}.png", std::nullopt},
      {"{{adres}}", std::nullopt},                       // the whole address from data
      {"{{takım}}.png", std::nullopt},                   // relative to wherever the process runs
      {"http://cdn.example/{{takım}}.png", std::nullopt},  // templated web addresses only over https
      {"https://{{takım}}/a.png", std::nullopt},         // the host from data
      {"https://cdn.example{{takım}}/a.png", std::nullopt},
      {"https://cdn.example/{{takım}}.png", "https://cdn.example/aslanlar.png"},
      {"https://cdn.example/p/{{boşluk}}.png", "https://cdn.example/p/a%20b%3Fc%23d.png"},
      {"https://cdn.example/{{adres}}", std::nullopt},
      {"file:///media/{{takım}}.png", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto filled = fillPathTemplate(data, QString::fromUtf8(c.path));
    if (c.filled) {
      EXPECT_EQ(filled.value_or(QStringLiteral("<refused>")), QString::fromUtf8(*c.filled)) << c.path;
    } else {
      EXPECT_FALSE(filled) << c.path << " → " << filled.value_or(QString()).toStdString();
    }
  }
}

TEST(PathPictures, KindsAndStills) {
  auto data = std::make_shared<TableData>();
  SceneRenderer r(servicesWith(data));
  struct Case {
    const char* path;
    bool remote, video, gif;
    bool still;
  };
  // Extensions count in either case, as .MOV and .GIF show, and only in the last part of the path:
  // the dot in "/m.v/still" belongs to a folder. A web address is remote even when it ends in
  // .png, and has no still path.
  const Case cases[] = {
      {"https://cdn.example/a.png", true, false, false, false},
      {"http://cdn.example/a.png", true, false, false, false},
      {"/m/Clip.MOV", false, true, false, false},
      {"/m/clip.m4v", false, true, false, false},
      {"/m/anim.GIF", false, false, true, false},
      {"/m/still.png", false, false, false, true},
      {"/m.v/still", false, false, false, true},
  };
  for (const Case& c : cases) {
    const auto kind = r.pathKind(QString::fromLatin1(c.path));
    EXPECT_EQ(kind.remote, c.remote) << c.path;
    EXPECT_EQ(kind.video, c.video) << c.path;
    EXPECT_EQ(kind.gif, c.gif) << c.path;
    EXPECT_EQ(r.stillPath(QString::fromLatin1(c.path)).has_value(), c.still) << c.path;
  }
  // A path of data tokens is filled on every call and never remembered.
  data->values.insert(QStringLiteral("logo"), QStringLiteral("a"));
  // The test changes the table behind the renderer's back, so a remembered result would still say
  // "a" on the second call.
  EXPECT_EQ(r.stillPath(QStringLiteral("/m/{{logo}}.png")), QStringLiteral("/m/a.png"));
  data->values.insert(QStringLiteral("logo"), QStringLiteral("b"));
  EXPECT_EQ(r.stillPath(QStringLiteral("/m/{{logo}}.png")), QStringLiteral("/m/b.png"));
  EXPECT_FALSE(r.stillCache.contains(QStringLiteral("/m/{{logo}}.png")));
  data->values.insert(QStringLiteral("logo"), QStringLiteral("../x"));
  // A refused value leaves no path, and so no image either.
  EXPECT_FALSE(r.stillPath(QStringLiteral("/m/{{logo}}.png")));
  EXPECT_FALSE(r.imageForPath(QStringLiteral("/m/{{logo}}.png")));
}

// Returns the path it was given, so a call can stand directly where a cache lookup expects one.
QString writeImage(const QString& path, QColor color, int w = 40, int h = 30) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(color);
  image.save(path);
  return path;
}

TEST(PathPictures, StillsAreDecodedOnceUntilTheFileChanges) {
  QTemporaryDir dir;
  const QString path = writeImage(dir.filePath(QStringLiteral("logo.png")), Qt::red);
  StillImageCache cache;
  const auto first = cache.picture(path);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->extent(), RectF(0, 0, 40, 30));
  (void)cache.picture(path);
  // Two lookups, one decode: the second was answered from the cache.
  EXPECT_EQ(cache.decodes(), 1);

  writeImage(path, Qt::blue);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  // Both writes can fall within the same tick of the file clock. Moving the time a minute ahead
  // makes sure the file's date differs from the one the cache saw first.
  file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
  file.close();
  const auto second = cache.picture(path);
  ASSERT_TRUE(second);
  EXPECT_EQ(cache.decodes(), 2);
  const rendertest::Pixels px(*second, 40, 30);
  EXPECT_GT(px.at(5, 5)[2], 0.9f) << "the new file's picture";
  // The new picture replaced the old entry under the same path instead of joining it.
  EXPECT_EQ(cache.size(), 1u);

  EXPECT_FALSE(cache.picture(dir.filePath(QStringLiteral("missing.png"))));
  QFile junk(dir.filePath(QStringLiteral("junk.png")));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a picture");
  junk.close();
  EXPECT_FALSE(cache.picture(junk.fileName()));
  EXPECT_EQ(cache.size(), 1u) << "nothing cached for a file that does not decode";
}

TEST(PathPictures, TheStillCacheStaysUnderItsByteCap) {
  QTemporaryDir dir;
  // Room for exactly three pictures: 100 × 100 pixels at 4 bytes are 40,000 bytes each, 120,000 in
  // all.
  StillImageCache cache(3 * 100 * 100 * 4);
  // Touching 0.png in each round keeps it from being the oldest. Adding 3 therefore pushes out 1,
  // adding 4 pushes out 2, and 0, 3 and 4 remain.
  for (int i = 0; i < 5; ++i) {
    (void)cache.picture(writeImage(dir.filePath(QStringLiteral("%1.png").arg(i)), Qt::green, 100, 100));
    (void)cache.picture(dir.filePath(QStringLiteral("0.png")));  // keeps the first one in use
  }
  EXPECT_EQ(cache.size(), 3u);
  EXPECT_LE(cache.bytes(), 3 * 100 * 100 * 4);
  // Read before the lookups below, so that hits and new reads show as a difference from here.
  const int64_t decodes = cache.decodes();
  (void)cache.picture(dir.filePath(QStringLiteral("0.png")));
  (void)cache.picture(dir.filePath(QStringLiteral("4.png")));
  EXPECT_EQ(cache.decodes(), decodes) << "the most recently used are kept";
  (void)cache.picture(dir.filePath(QStringLiteral("1.png")));
  EXPECT_EQ(cache.decodes(), decodes + 1) << "an evicted one is read again";
}

TEST(PathPictures, SymbolsAreTranslucentWhiteAndCachedByRoundedSize) {
  StudioPathPictures paths;
  const auto a = paths.symbolImage(QStringLiteral("video.slash.fill"), 31.5);
  const auto b = paths.symbolImage(QStringLiteral("video.slash.fill"), 32);
  ASSERT_TRUE(a && b);
  // Equal ids show that both calls returned the same stored picture, not two that look alike.
  EXPECT_EQ(a->id(), b->id()) << "31.5 rounds to 32: one entry";
  EXPECT_EQ(a->extent(), RectF(0, 0, 26, 26)) << "0.8 × 32, rounded";
  EXPECT_FALSE(paths.symbolImage(QStringLiteral("no.such.symbol"), 32));
  const rendertest::Pixels px(*a, 26, 26);
  // Edge pixels are fainter than the body of the symbol, so the highest alpha found is the one
  // that shows its opacity.
  float alpha = 0;
  for (int y = 0; y < 26; ++y)
    for (int x = 0; x < 26; ++x) alpha = std::max(alpha, px.at(x, y)[3]);
  EXPECT_NEAR(alpha, 0.4f, 0.02f);
}

}  // namespace
}  // namespace pellavo
