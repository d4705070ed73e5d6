/*
 * Checks how a page document is read: which JSON is accepted, which findings come with it, and
 * what values and defaults the resulting item holds. Each test gets a fresh temporary package
 * folder with a script and a picture in its assets, and a resolver turns asset names into paths
 * there. Most cases start from one valid document, change a field and run it through parse(),
 * which gathers the item and its issues as text. The last test goes through PageLibrary instead
 * and reads a page file from that package folder.
 */
#include "kits/page/PageItem.h"
#include "kits/page/PageLibrary.h"
#include "kits/page/tests/PageFixture.h"
#include "support/Localized.h"
#include "test/support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

class PageItemTest : public ::testing::Test {
 protected:
  PageItemTest() {
    write("assets/page.js", test::pageScript().toUtf8());
    write("assets/logo.PNG", "png");
  }
  // Creates the parent folders first, so a test can name a path such as pages/izle.json that has
  // no folder yet. The ASSERT leaves only this helper when the file can't be opened; the calling
  // test goes on.
  void write(const QString& path, const QByteArray& bytes) {
    const QString full = dir.filePath(path);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  PageItem::Resolver resolver() const {
    // The lambda keeps a pointer to the fixture, so it must not be used after the test object is
    // gone. A name without a file gives nullopt, which is what leads to the "not in the draft"
    // findings.
    return [this](const QString& name) -> std::optional<QString> {
      const QString path = dir.filePath("assets/" + name);
      return QFile::exists(path) ? std::optional(path) : std::nullopt;
    };
  }
  static QJsonObject base() {
    // The spaces around the name are deliberate input: the item's title is expected without them.
    return {{"kit", 1}, {"type", "page"}, {"name", "  Yayın Sayfası  "}, {"script", QJsonObject{{"asset", "page.js"}}}};
  }
  // Works on its own copy of the object, so one changed document never leaks into the next. An
  // existing key is replaced and a new one is added.
  static QJsonObject with(QJsonObject o, const QString& key, const QJsonValue& v) {
    o[key] = v;
    return o;
  }
  struct Parsed {
    std::optional<PageItem> item;
    QStringList issues;  // "error path: message"
  };
  // The report is taken by value: each call starts with an empty one unless the caller passes
  // earlier issues, and those then show up in `issues` too.
  Parsed parse(const QJsonValue& doc, bool withResolver = true, KitReport report = {}) {
    Parsed p;
    p.item = PageItem::parse(doc, "kit:t/p", withResolver ? resolver() : PageItem::Resolver(), report);
    // An issue about the whole document has an empty path and therefore reads "error : …", with a
    // space before the colon.
    for (const KitIssue& i : report.issues)
      p.issues << (i.level == KitIssue::Level::error ? "error " : "warning ") + i.path + ": " + i.message;
    return p;
  }
  QTemporaryDir dir;
};

TEST_F(PageItemTest, DocumentsAreCheckedFieldByField) {
  struct Case {
    const char* name;
    QJsonValue document;
    bool item;
    QString finding;  // one of the issues, or empty for none at all
  };
  QJsonArray thirteen;
  for (int i = 0; i < 13; ++i) thirteen.append(QString("i%1.png").arg(i));
  // The unknown symbol is the one case with both an item and a finding: a warning leaves the page
  // usable with a substitute, while an error withholds it.
  const Case cases[] = {
      {"the plain document", base(), true, ""},
      {"not an object", QJsonArray{1}, false, "error : the page must be a JSON object"},
      {"kit 2", with(base(), "kit", 2), false, "error kit: this app reads kit version 1"},
      {"kit 1.5", with(base(), "kit", 1.5), true, ""},
      {"blank name", with(base(), "name", "   "), false, "error name: 1 to 24 characters"},
      {"no name", [] { QJsonObject o = base(); o.remove("name"); return o; }(), false, "error name: required"},
      {"an unknown symbol", with(base(), "symbol", "no.such.symbol"), true,
       "warning symbol: \"no.such.symbol\" is not a symbol this app knows; \"macwindow\" is used instead"},
      {"a video as image", with(base(), "images", QJsonArray{"clip.mp4"}), false,
       "error images[0]: the name of an image in the package's assets, like \"logo.png\""},
      {"a climbing image name", with(base(), "images", QJsonArray{"../a.png"}), false,
       "error images[0]: the name of an image in the package's assets, like \"logo.png\""},
      {"an image not in the assets", with(base(), "images", QJsonArray{"gone.png"}), false,
       "error images[0]: \"gone.png\" is not in this draft's assets. Add it with add_asset first."},
      {"thirteen images", with(base(), "images", thirteen), false, ""},
      {"a script that is no script name", with(base(), "script", QJsonObject{{"asset", "page.ts"}}), false,
       "error script.asset: a script name ending in .js, like \"page.js\""},
      {"a missing script", with(base(), "script", QJsonObject{{"asset", "gone.js"}}), false,
       "error script.asset: \"gone.js\" is not in the draft; add it with add_script first"},
      {"an unknown field", with(base(), "colour", "red"), false, ""},
      {"an unknown source", with(base(), "source", "vimeo"), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Parsed p = parse(c.document);
    EXPECT_EQ(p.item.has_value(), c.item) << p.issues.join("\n").toStdString();
    const std::string all = p.issues.join("\n").toStdString();
    if (!c.finding.isEmpty()) {
      // Compares a whole issue line, level and path included, but allows further issues beside it.
      EXPECT_TRUE(p.issues.contains(c.finding)) << all;
    } else {
      // Without a named finding the outcome decides: an accepted document must have no issues at
      // all, a refused one at least one, whatever its wording. So "thirteen images" passes as soon
      // as something is reported.
      EXPECT_EQ(p.issues.isEmpty(), c.item) << all;
    }
  }
}

TEST_F(PageItemTest, ValuesDefaultsAndLabels) {
  // The ending .PNG in capitals counts as an image name too, and the key keeps its spelling.
  const Parsed plain = parse(with(base(), "images", QJsonArray{"logo.PNG"}));
  ASSERT_TRUE(plain.item);
  const PageItem& item = *plain.item;
  EXPECT_EQ(item.title, "Yayın Sayfası");
  // Without a note of its own the page uses the trimmed name.
  EXPECT_EQ(item.note, "Yayın Sayfası");
  EXPECT_EQ(item.symbol, "macwindow");
  EXPECT_EQ(item.tint, 0x9AA0A6u);
  EXPECT_EQ(item.source, "all");
  // The script's file belongs to the assets just like the pictures do.
  EXPECT_EQ(item.assets, (QSet<QString>{"logo.PNG", "page.js"}));
  EXPECT_EQ(item.labels, PageItem::defaultLabels());
  ASSERT_TRUE(item.script());
  EXPECT_EQ(item.script()->images.value("logo.PNG"), dir.filePath("assets/logo.PNG"));

  QJsonObject custom = with(base(), "note", " kendi notu ");
  custom["tint"] = "#FF8000";
  custom["labels"] = QJsonObject{{"like", " Beğen "}};
  const Parsed c = parse(custom);
  ASSERT_TRUE(c.item);
  // A given note keeps its outer spaces, unlike the name and the labels, which are trimmed.
  EXPECT_EQ(c.item->note, " kendi notu ");
  EXPECT_EQ(c.item->tint, 0xFF8000u);
  // Given labels replace the default set as a whole; they are not merged into it, so one custom
  // label leaves a map of one entry.
  EXPECT_EQ(c.item->labels, (QMap<PageSceneAction, QString>{{PageSceneAction::like, "Beğen"}}));
  const Parsed blank = parse(with(base(), "labels", QJsonObject{{"like", " "}, {"comment", ""}}));
  ASSERT_TRUE(blank.item);
  // Blank labels are dropped, and when none is left the defaults come back.
  EXPECT_EQ(blank.item->labels, PageItem::defaultLabels());

  // Without the draft's files every image and the script are reported.
  const Parsed unresolved = parse(with(base(), "images", QJsonArray{"logo.PNG"}), false);
  // Both findings must be there after one call, so parsing can't stop at the first error.
  EXPECT_FALSE(unresolved.item);
  EXPECT_TRUE(unresolved.issues.contains("error images[0]: \"logo.PNG\" is not in this draft's assets. Add it with add_asset first."));
  EXPECT_TRUE(unresolved.issues.contains("error script.asset: pass draft_id so the script can be read"));

  // An earlier error in the report withholds even a flawless page.
  KitReport earlier;
  KitObject::error(earlier, "x", "earlier");
  // The document itself is valid here; the error already in the report is enough to withhold the
  // item.
  EXPECT_FALSE(parse(base(), true, earlier).item);

  // A script that does not compile is named with its problem lines.
  write("assets/broken.js", "function layout() {}");
  // The script defines layout only. The issue's message runs over several lines, so the lines are
  // joined and searched for a part of the text.
  const Parsed broken = parse(with(base(), "script", QJsonObject{{"asset", "broken.js"}}));
  EXPECT_FALSE(broken.item);
  EXPECT_TRUE(broken.issues.join("\n").contains("error script.asset: \"broken.js\" is not a page script:\n- the script must "
                                                 "define these functions: base, sub, list, input"));
}

TEST_F(PageItemTest, InstalledPagesAreKeptInTheirLibrary) {
  QTemporaryDir root;
  write("pages/izle.json", QJsonDocument(base()).toJson());
  KitLibraryEntry entry;
  // The id leaves out the folder and the ending: pages/izle.json in local.demo becomes
  // kit:local.demo/izle.
  entry.id = PageLibrary::kitID("local.demo", "pages/izle.json");
  entry.origin = SceneOrigin{"local.demo", "1", "pages/izle.json", "r1"};
  entry.folder = dir.path();
  // The library resolves assets in the package's assets folder.
  PageLibrary library(root.path());
  // The library's own root is a different temporary folder from the package, whose document stays
  // where it was written.
  const auto item = library.install(entry, true);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->id, "kit:local.demo/izle");
  // Spoils the document in the package folder after the install. The second library on the same
  // root must notice, so it has to read the page from there again.
  write("pages/izle.json", "{}");
  // The capture must exist before the second library, whose constructor already loads the pages
  // and logs the one it skips.
  test::LogCapture log;
  PageLibrary again(root.path());
  EXPECT_TRUE(log.contains("[paket] sayfa okunamadı, atlandı: kit:local.demo/izle"));
  EXPECT_TRUE(again.items().empty());
}

}  // namespace
}  // namespace pellavo
