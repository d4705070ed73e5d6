#pragma once
// What the draft view tests share: the store fixture with three drafts under
// the packages root's drafts folder (two transitions with preview sheets, one
// moment, one scene) and a kit library that lists them.

#include "store/tests/StoreFixture.h"
#include "support/Localized.h"
#include "kits/testing/KitKindsForTests.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace pellavo::test {

class MarketplaceFixture : public StoreFixture {
 protected:
  // The views list and add through their own kit library, into the same recording ports.
  MarketplaceFixture() { lib.services = kits.services; }

  // A preview sheet four cells wide and two high, each cell its own colour,
  // so that a cut shows which cell it took.
  static QByteArray sheetPng(int w = 1600, int h = 900) {
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 4; ++c)
        p.fillRect(QRect(c * w / 4, r * h / 2, w / 4, h / 2), QColor::fromHsv((r * 4 + c) * 40, 200, 220));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
  }
  // A draft moved under the drafts folder, each item with a preview.
  QString draft(const QString& title, const std::vector<ItemSpec>& items, const QString& updated = "2026-01-01T00:00:00Z",
                std::optional<QString> client = QStringLiteral("codex")) {
    std::map<QString, QByteArray> files;
    for (const ItemSpec& i : items) {
      files[i.path] = R"({"title":"T"})";
      files["previews/" + QFileInfo(i.path).baseName() + ".png"] = sheetPng();
    }
    const QString made = package(title, files, items);
    auto manifest = KitManifest::read(made);
    EXPECT_TRUE(manifest);
    for (auto& item : manifest->contents) item.preview = "previews/" + QFileInfo(item.path).baseName() + ".png";
    manifest->provenance.updated = updated;
    manifest->provenance.client = client;
    EXPECT_TRUE(KitManifest::writeIntegrity(*manifest, made, test::allKitKinds()).ok());
    // The stamp says now; the test's own time makes a saved-again draft differ within one second.
    auto stamped = KitManifest::read(made);
    EXPECT_TRUE(stamped);
    stamped->provenance.updated = updated;
    QFile file(made + "/manifest.json");
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(stamped->toJson()).toJson());
    file.close();
    const QString folder = root() + "/drafts/" + title.toLower();
    QDir().mkpath(root() + "/drafts");
    QDir(folder).removeRecursively();
    EXPECT_TRUE(QDir().rename(made, folder));
    return manifest->id;
  }
  // The three drafts of most tests; the library reloaded.
  void threeDrafts() {
    neon = draft("Neon", {{"transition", "transitions/a.json", "Açılış"}, {"transition", "transitions/b.json", "Kapanış"}});
    spark = draft("Parilti", {{"moment", "moments/p.json", "Parıltı"}}, "2026-01-02T00:00:00Z");
    studio = draft("Studyo", {{"scene", "scenes/s.json", "Sahne Bir"}}, "2026-01-03T00:00:00Z", std::nullopt);
    lib.reload();
    ASSERT_EQ(lib.packages().size(), 3u);
  }
  const KitLibrary::Package& pkg(const QString& id) const {
    for (const KitLibrary::Package& p : lib.packages())
      if (p.manifest.id == id) return p;
    static const KitLibrary::Package none;
    return none;
  }

  KitLibrary lib;
  QString neon, spark, studio;
};

}  // namespace pellavo::test
