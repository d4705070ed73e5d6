// The listing digest that tells a draft from what was sent, the version
// numbers an update is given, and the bytes of one upload part.

#include "store/client/StoreCenter.h"
#include "support/HexDigest.h"

#include <gtest/gtest.h>

#include <functional>

namespace pellavo::test {

namespace {

// Each digest test starts from a fresh copy of this manifest. The hashed texts below spell out its
// title, summary, tags, language, items and files, so a value changed here has to change there
// too.
KitManifest draft() {
  KitManifest m;
  m.id = "local.neon";
  m.version = "0.1.0";
  m.title = "Neon";
  m.summary = "Parlak";
  m.tags = {"gece", "ışık"};
  m.language = "tr";
  KitManifest::Item scene;
  scene.type = "scene";
  scene.path = "scenes/a.json";
  scene.title = "Açılış";
  KitManifest::Item moment;
  moment.type = "moment";
  moment.path = "moments/b.json";
  moment.title = "Alkış";
  // Only this item has triggers. The scene leaves them unset, which is why its hashed line ends in
  // a bare "|".
  moment.on = QStringList{"follow", "raid"};
  m.contents = {scene, moment};
  m.integrity.files = {{"scenes/a.json", QString(64, 'a')}, {"moments/b.json", QString(64, 'b')}};
  return m;
}

}  // namespace

TEST(StoreDigest, CoversWhatTheListingShowsAndNothingElse) {
  const QString base = StoreCenter::listingDigest(draft());
  // Length and case are pinned on their own, because the comparison below would still hold if both
  // sides changed their spelling together.
  EXPECT_EQ(base.size(), 64);
  EXPECT_EQ(base, base.toLower());
  // The text hashed, written out once: four header lines, items in order,
  // files by path.
  EXPECT_EQ(base, sha256Hex("Neon\nParlak\ngece,ışık\ntr\nscene|scenes/a.json|Açılış|\n"
                            "moment|moments/b.json|Alkış|follow,raid\n"
                            "moments/b.json:" + QString(64, 'b') + "\nscenes/a.json:" + QString(64, 'a')));

  struct Case {
    const char* name;
    std::function<void(KitManifest&)> change;
    bool same;
  };
  // The first four changes must leave the digest alone, the other five must alter it. Swapping the
  // items counts because their lines keep the manifest's order, while file lines are sorted by
  // path.
  const std::vector<Case> cases = {
      {"version", [](KitManifest& m) { m.version = "9.9.9"; }, true},
      {"provenance", [](KitManifest& m) { m.provenance.updated = "2030-01-01T00:00:00Z"; }, true},
      {"locales", [](KitManifest& m) { m.locales = std::map<QString, KitManifest::Localized>{{"en", {}}}; }, true},
      {"item preview", [](KitManifest& m) { m.contents[0].preview = "previews/a.jpg"; }, true},
      {"item title", [](KitManifest& m) { m.contents[0].title = "Kapanış"; }, false},
      {"tag order", [](KitManifest& m) { m.tags = {"ışık", "gece"}; }, false},
      {"file digest", [](KitManifest& m) { m.integrity.files["scenes/a.json"] = QString(64, 'c'); }, false},
      {"item order", [](KitManifest& m) { std::swap(m.contents[0], m.contents[1]); }, false},
      {"moment triggers", [](KitManifest& m) { m.contents[1].on.reset(); }, false},
  };
  for (const Case& c : cases) {
    // A new draft per case keeps changes from piling up; otherwise every case after the first
    // differing one would differ too.
    KitManifest m = draft();
    c.change(m);
    EXPECT_EQ(StoreCenter::listingDigest(m) == base, c.same) << c.name;
  }
}

TEST(StoreDigest, EmptyManifestHashesItsFourHeaderLines) {
  KitManifest m = draft();
  m.contents.clear();
  m.integrity.files.clear();
  // No newline follows "tr": line breaks stand between lines, not after the last one.
  EXPECT_EQ(StoreCenter::listingDigest(m), sha256Hex("Neon\nParlak\ngece,ışık\ntr"));
}

TEST(StoreDigest, PathsSortAfterComposition) {
  // "é" typed decomposed sorts as the composed letter, after "z" in scalar order.
  KitManifest m = draft();
  m.contents.clear();
  const QString decomposed = QStringLiteral("scenes/e\u0301.json");
  m.integrity.files = {{decomposed, QString(64, '1')}, {"scenes/z.json", QString(64, '2')}};
  // Composition decides the order only: U+00E9 comes after "z", where a plain "e" would come
  // before it. The hashed line keeps the path as it was typed.
  EXPECT_EQ(StoreCenter::listingDigest(m),
            sha256Hex("Neon\nParlak\ngece,ışık\ntr\nscenes/z.json:" + QString(64, '2') + "\n" + decomposed + ":" +
                      QString(64, '1')));
}

TEST(StoreVersions, PartsAndNextPatch) {
  struct Case {
    QString text;
    std::vector<int64_t> parts;
    QString next;
  };
  const std::vector<Case> cases = {
      {"1", {1, 0, 0}, "1.0.1"},
      {"2.0.9", {2, 0, 9}, "2.0.10"},
      {"1..2", {1, 2, 0}, "1.2.1"},
      {"1.2.3-beta", {1, 2, 0}, "1.2.1"},
      {"1.2.3.4", {1, 2, 3, 4}, "1.2.4"},
      {"", {0, 0, 0}, "0.0.1"},
      {"+3.-1.x", {3, -1, 0}, "3.-1.1"},
      {"1.2.99999999999999999999", {1, 2, 0}, "1.2.1"},
      {"1.2.9223372036854775807", {1, 2, INT64_MAX}, "1.2.9223372036854775807"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StoreCenter::versionParts(c.text), c.parts) << c.text.toStdString();
    EXPECT_EQ(StoreCenter::nextPatchVersion(c.text), c.next) << c.text.toStdString();
  }
}

TEST(StoreVersions, LaterComparesNumbersNotText) {
  struct Case {
    QString a, b, later;
  };
  const std::vector<Case> cases = {
      {"1.2", "1.10", "1.10"},       {"1.10", "1.2", "1.10"},   {"0.9.9", "0.10.0", "0.10.0"},
      {"0.1.0", "0.1", "0.1.0"},     {"1.0", "1.0.0", "1.0"},   {"0.1.0", "0.2.5", "0.2.5"},
      {"1.2.3.9", "1.2.3.1", "1.2.3.9"}, {"1.2.3.1", "1.2.3.9", "1.2.3.1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StoreCenter::laterVersion(c.a, c.b), c.later) << c.a.toStdString() << " vs " << c.b.toStdString();
}

TEST(StoreFormPart, WritesTheHeaderAndKeepsNamesOnTheirLine) {
  struct Case {
    QString name;
    // Without a value the filename attribute is left out altogether.
    std::optional<QString> fileName;
    QByteArray expected;
  };
  // Quotes, carriage returns and line feeds become %22, %0D and %0A; spaces, colons and UTF-8
  // letters pass through unchanged.
  const std::vector<Case> cases = {
      {"meta", std::nullopt,
       "--B\r\nContent-Disposition: form-data; name=\"meta\"\r\nContent-Type: t/x\r\n\r\nxyz\r\n"},
      {"previewVideo:scenes/Açılış 1.json", QString("onizleme.mp4"),
       "--B\r\nContent-Disposition: form-data; name=\"previewVideo:scenes/A\xc3\xa7\xc4\xb1l\xc4\xb1\xc5\x9f 1.json\"; "
       "filename=\"onizleme.mp4\"\r\nContent-Type: t/x\r\n\r\nxyz\r\n"},
      // A quote or line break in an item path cannot end the name or start a header.
      {"previewVideo:a\"b\r\nX: y.json", QString("f\".mp4"),
       "--B\r\nContent-Disposition: form-data; name=\"previewVideo:a%22b%0D%0AX: y.json\"; "
       "filename=\"f%22.mp4\"\r\nContent-Type: t/x\r\n\r\nxyz\r\n"},
  };
  for (const Case& c : cases) {
    // The part is appended to this buffer, so it starts empty for each case. The expected bytes
    // end with the content's line break; the closing "--B--" is not written here.
    QByteArray body = "";
    StoreCenter::appendFormPart(c.name, c.fileName, "t/x", "xyz", body, "B");
    EXPECT_EQ(body, c.expected) << c.name.toStdString();
  }
}

}  // namespace pellavo::test
