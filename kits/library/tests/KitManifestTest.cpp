/*
 * Checks how a kit's manifest is turned into JSON and back, which malformed input is refused, and
 * how its file digests are made and compared. `sample` supplies a valid manifest that the tests
 * extend, break or write to a temporary package folder. On disk the order matters: the files must
 * be in place before `writeIntegrity` records their digests in manifest.json, and the result has
 * to be read back because the caller's manifest is left unchanged. `isIntact` then compares that
 * record with the folder as it is now.
 */
#include "kits/library/KitManifest.h"
#include "support/JsonFile.h"
#include "kits/testing/KitKindsForTests.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace pellavo {

namespace {

// The integrity part keeps its defaults, so the sample lists no files until it is stamped. The
// structs are filled by position, so a new field in the middle of one would shift the values after
// it.
KitManifest sample() {
  KitManifest m;
  m.id = "local.isik";
  m.version = "0.1.0";
  m.title = "Işık";
  m.summary = "Sıcak ışık";
  m.author = {"Ada", std::nullopt};
  m.license = "personal";
  m.tags = {"ışık"};
  m.language = "tr";
  m.requirements = {1, "0.1.0", {}};
  // The scene has 2 cameras and 0 screens, while the moment leaves both out. A stored zero and an
  // absent value must stay different through the round trip.
  m.contents = {{"scene", "scenes/intro.json", "Giriş", "previews/intro.jpg", std::nullopt, 2, 0, std::nullopt},
                {"moment", "moments/alkis.json", "Alkış", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                 QStringList{"follow", "gift"}}};
  m.provenance = {"ai", "pellavo-mcp", std::nullopt, "2025-03-01T09:30:00Z", "2025-03-01T09:30:00Z"};
  m.origin = {"draft", std::nullopt, std::nullopt};
  return m;
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

}  // namespace

TEST(KitManifest, RoundTripKeepsEveryFieldAndLeavesOutAbsentOnes) {
  KitManifest m = sample();
  m.signature = "imza";
  m.locales = std::map<QString, KitManifest::Localized>{
      {"en", {"Light", std::nullopt, QStringList{"light"}, std::map<QString, QString>{{"scenes/intro.json", "Intro"}}}}};
  EXPECT_EQ(KitManifest::fromJson(m.toJson()), m);

  const QJsonObject plain = sample().toJson();
  // An absent optional leaves no key at all, rather than a key holding null.
  EXPECT_FALSE(plain.contains("signature"));
  EXPECT_FALSE(plain.contains("locales"));
  EXPECT_FALSE(plain["author"].toObject().contains("url"));
  // The member `requirements` is stored under the key "requires".
  EXPECT_TRUE(plain.contains("requires"));
  EXPECT_EQ(KitManifest::fromJson(plain), sample());
}

// The names a manifest is stored under: packages already written must read back.
TEST(KitManifest, StoresEveryFieldUnderItsName) {
  // Every optional is filled so that its key shows up in the text below, and neighbouring fields
  // get different values so that a swap would be noticed. The top-level kit number is not set
  // here; its default is what appears as "kit":1.
  KitManifest m;
  m.id = "a.b";
  m.version = "1.0.0";
  m.title = "T";
  m.summary = "S";
  m.author = {"Ada", "https://a"};
  m.license = "personal";
  m.tags = {"x"};
  m.language = "tr";
  m.requirements = {1, "0.1.0", {"f"}};
  m.contents = {{"scene", "scenes/a.json", "A", "previews/a.jpg", "previews/av.jpg", 2, 1, QStringList{"follow"}}};
  m.provenance = {"ai", "t", "c", "2025-03-01T09:30:00Z", "2025-03-02T09:30:00Z"};
  m.origin = {"store", "L", "P"};
  m.integrity = {"sha256", {{"scenes/a.json", "ab"}}};
  m.signature = "sig";
  m.locales = std::map<QString, KitManifest::Localized>{
      {"en", {"TE", "SE", QStringList{"xe"}, std::map<QString, QString>{{"scenes/a.json", "AE"}}}}};
  // QJsonObject keeps its keys sorted, so the compact text does not depend on the order in which
  // `toJson` adds them and can be compared as a whole.
  const QByteArray stored = QJsonDocument(m.toJson()).toJson(QJsonDocument::Compact);
  EXPECT_EQ(stored.toStdString(),
            R"({"author":{"name":"Ada","url":"https://a"},)"
            R"("contents":[{"cameras":2,"on":["follow"],"path":"scenes/a.json","preview":"previews/a.jpg",)"
            R"("previewVertical":"previews/av.jpg","screens":1,"title":"A","type":"scene"}],)"
            R"("id":"a.b","integrity":{"algorithm":"sha256","files":{"scenes/a.json":"ab"}},"kit":1,)"
            R"("language":"tr","license":"personal",)"
            R"("locales":{"en":{"items":{"scenes/a.json":"AE"},"summary":"SE","tags":["xe"],"title":"TE"}},)"
            R"("origin":{"kind":"store","listing":"L","package":"P"},)"
            R"("provenance":{"client":"c","created":"2025-03-01T09:30:00Z","generator":"ai","tool":"t",)"
            R"("updated":"2025-03-02T09:30:00Z"},"requires":{"app":"0.1.0","features":["f"],"kit":1},)"
            R"("signature":"sig","summary":"S","tags":["x"],"title":"T","version":"1.0.0"})");
  EXPECT_EQ(KitManifest::fromJson(m.toJson()), m);
}

TEST(KitManifest, OriginsCompareAndHashOverAllFourFields) {
  const SceneOrigin a{"local.isik", "0.1.0", "scenes/intro.json", "abc"};
  QSet<SceneOrigin> seen{a};
  EXPECT_TRUE(seen.contains(SceneOrigin{"local.isik", "0.1.0", "scenes/intro.json", "abc"}));
  for (auto edit : std::vector<std::function<void(SceneOrigin&)>>{[](SceneOrigin& o) { o.package = "x"; },
                                                                   [](SceneOrigin& o) { o.version = "x"; },
                                                                   [](SceneOrigin& o) { o.item = "x"; },
                                                                   [](SceneOrigin& o) { o.revision = "x"; }}) {
    SceneOrigin b = a;
    edit(b);
    EXPECT_FALSE(seen.contains(b));
    // A set would still work if two different origins shared a hash, because equality decides in
    // the end. This separate check makes sure that each field also feeds the hash.
    EXPECT_NE(qHash(b), qHash(a));
  }
}

TEST(KitManifest, ReadingRules) {
  const QJsonObject good = sample().toJson();
  struct Case {
    const char* what;
    std::function<void(QJsonObject&)> edit;
    bool readable;
  };
  // Null is accepted where a field is optional and refused where it is required. A value of the
  // wrong type makes the whole manifest unreadable, even in an optional field. Numbers are checked
  // for type and not for range: 0 is read as a kit number, while 1.5 is refused instead of being
  // cut to 1.
  const Case cases[] = {
      {"as written", [](QJsonObject&) {}, true},
      {"unknown key", [](QJsonObject& o) { o["extra"] = 3; }, true},
      {"null optional", [](QJsonObject& o) { o["signature"] = QJsonValue::Null; o["locales"] = QJsonValue::Null; }, true},
      {"kit 0", [](QJsonObject& o) { o["kit"] = 0; }, true},
      {"no integrity", [](QJsonObject& o) { o.remove("integrity"); }, false},
      {"null required", [](QJsonObject& o) { o["title"] = QJsonValue::Null; }, false},
      {"kit as text", [](QJsonObject& o) { o["kit"] = "1"; }, false},
      {"kit not whole", [](QJsonObject& o) { o["kit"] = 1.5; }, false},
      {"kit true", [](QJsonObject& o) { o["kit"] = true; }, false},
      {"tags with a number", [](QJsonObject& o) { o["tags"] = QJsonArray{"a", 1}; }, false},
      {"item without path",
       [](QJsonObject& o) {
         // Qt's JSON arrays and objects are values, so these are copies. The changed item has to
         // go back into the array and the array into the object, or the edit would be lost.
         QJsonArray c = o["contents"].toArray();
         QJsonObject i = c[0].toObject();
         i.remove("path");
         c[0] = i;
         o["contents"] = c;
       },
       false},
      {"optional of wrong type", [](QJsonObject& o) { o["signature"] = 5; }, false},
      {"digest not text",
       [](QJsonObject& o) { o["integrity"] = QJsonObject{{"algorithm", "sha256"}, {"files", QJsonObject{{"a", 1}}}}; },
       false},
      {"author url null",
       [](QJsonObject& o) { o["author"] = QJsonObject{{"name", "Ada"}, {"url", QJsonValue::Null}}; }, true},
  };
  for (const auto& c : cases) {
    QJsonObject o = good;
    c.edit(o);
    EXPECT_EQ(KitManifest::fromJson(o).has_value(), c.readable) << c.what;
  }
  // The first text is valid JSON but not an object, the second is not JSON at all; both give no
  // manifest.
  EXPECT_FALSE(KitManifest::decode("[]"));
  EXPECT_FALSE(KitManifest::decode("{"));
}

TEST(KitManifest, DigestsCoverOnlyFilesDirectlyInTheStandardFolders) {
  QTemporaryDir dir;
  const QString root = dir.path();
  for (const QString& f : test::allKitKinds().packageFolders()) QDir().mkpath(root + "/" + f);
  EXPECT_TRUE(KitManifest::fileDigests(root, test::allKitKinds()).empty());

  // Only these first two files count. Each of the others breaks one condition: a hidden name, a
  // subfolder, the package's top level, a folder outside the standard ones, and a symbolic link,
  // which is left out although its target exists.
  writeFile(root + "/assets/rain.png", "abc");
  writeFile(root + "/scenes/intro.json", "{}");
  writeFile(root + "/assets/.DS_Store", "x");
  writeFile(root + "/assets/nested/deep.png", "y");
  writeFile(root + "/notes.txt", "z");
  writeFile(root + "/other/file.json", "w");
  QFile::link(root + "/notes.txt", root + "/assets/link.png");
  const auto digests = KitManifest::fileDigests(root, test::allKitKinds());
  // Keys are paths relative to the package, and values are the SHA-256 of the raw bytes as
  // lowercase hex.
  EXPECT_EQ(digests, (std::map<QString, QString>{
                         {"assets/rain.png", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
                         {"scenes/intro.json", "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a"}}));
}

TEST(KitManifest, StampingAndTheIntegrityRule) {
  QTemporaryDir dir;
  const QString root = dir.path();
  for (const QString& f : test::allKitKinds().packageFolders()) QDir().mkpath(root + "/" + f);
  writeFile(root + "/assets/rain.png", "abc");
  const KitManifest original = sample();
  ASSERT_TRUE(KitManifest::writeIntegrity(original, root, test::allKitKinds()));
  EXPECT_EQ(original.integrity.files.size(), 0u);  // the caller's value stays

  auto stamped = KitManifest::read(root);
  ASSERT_TRUE(stamped);
  // Only rain.png is counted; manifest.json lies at the top level, so it never has to hold its own
  // digest.
  EXPECT_EQ(stamped->integrity.files.size(), 1u);
  EXPECT_NE(stamped->provenance.updated, original.provenance.updated);
  EXPECT_TRUE(stamped->provenance.updated.endsWith("Z"));
  // Twenty characters, as in "2025-03-01T09:30:00Z", leave no room for fractions of a second.
  EXPECT_EQ(stamped->provenance.updated.size(), 20);
  EXPECT_TRUE(KitManifest::isIntact(*stamped, root, test::allKitKinds()));

  // The file is sorted, pretty and does not escape "/".
  QFile file(root + "/manifest.json");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The raw bytes are searched because parsing would turn an escaped "\/" back into "/" and hide
  // the difference.
  const QByteArray bytes = file.readAll();
  EXPECT_TRUE(bytes.contains("\"assets/rain.png\""));
  EXPECT_TRUE(bytes.contains("\n    "));

  // Files outside the stamp never break it.
  writeFile(root + "/assets/.DS_Store", "x");
  writeFile(root + "/assets/more/deep.png", "y");
  writeFile(root + "/top.txt", "z");
  EXPECT_TRUE(KitManifest::isIntact(*stamped, root, test::allKitKinds()));

  struct Case {
    const char* what;
    std::function<void(KitManifest&)> edit;
    std::function<void()> change;
  };
  // `edit` changes a copy of the manifest and `change` changes the folder. The case that adds a
  // file must stay last: the file remains on disk, so a case after it would fail for that reason
  // and prove nothing about its own edit.
  const Case cases[] = {
      {"upper-case digest",
       [](KitManifest& m) { m.integrity.files["assets/rain.png"] = m.integrity.files["assets/rain.png"].toUpper(); },
       [] {}},
      {"another algorithm", [](KitManifest& m) { m.integrity.algorithm = "SHA256"; }, [] {}},
      {"file added", [](KitManifest&) {}, [&] { writeFile(root + "/looks/warm.json", "{}"); }},
  };
  for (const auto& c : cases) {
    KitManifest m = *stamped;
    c.edit(m);
    c.change();
    EXPECT_FALSE(KitManifest::isIntact(m, root, test::allKitKinds())) << c.what;
  }
  // Stamped again, it holds; an unknown key in the file does not survive.
  QJsonObject withExtra = stamped->toJson();
  withExtra["extra"] = 1;
  ASSERT_TRUE(writeJsonFile(root + "/manifest.json", withExtra));
  auto again = KitManifest::read(root);
  ASSERT_TRUE(again);
  // The digests are taken afresh, so looks/warm.json from the last case is now part of the stamp.
  // Reading ignored the unknown key, so the manifest written back no longer has it.
  ASSERT_TRUE(KitManifest::writeIntegrity(*again, root, test::allKitKinds()));
  EXPECT_TRUE(KitManifest::isIntact(*KitManifest::read(root), root, test::allKitKinds()));
  EXPECT_FALSE(readJsonFile(root + "/manifest.json")->toObject().contains("extra"));
}

}  // namespace pellavo
