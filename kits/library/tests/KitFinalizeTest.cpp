// Saving an item into a draft: the files written, the manifest's contents,
// titles, requirements and features, and the refused names.

#include "kits/library/KitLibrary.h"
#include "kits/library/tests/Printers.h"

#include "support/Version.h"
#include "kits/testing/KitKindsForTests.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace pellavo {

namespace {

// Each test gets a new fixture, and with it a new temporary folder and an empty draft whose path
// is `folder`. The tests change that draft through the library and then look at the returned
// manifest, the files on disk, or both.
class KitFinalizeTest : public ::testing::Test {
 protected:
  KitFinalizeTest() {
    // Set before createDraft, which would otherwise run with whatever root the process already
    // had.
    qputenv("PELLAVO_KIT_ROOT", (dir.path() + "/Packages").toLocal8Bit());
    auto made = KitLibrary::createDraft({"Taslak", "", "Ada", {}, "tr", std::nullopt, std::nullopt}, test::allKitKinds());
    // A constructor cannot use the ASSERT macros, because they return from the function they stand
    // in.
    EXPECT_TRUE(made.ok());
    folder = made->second;
  }
  // The variable belongs to the whole process and would go on naming a folder that is deleted
  // together with `dir`.
  ~KitFinalizeTest() override { qunsetenv("PELLAVO_KIT_ROOT"); }

  // The smallest request that can be saved; previews, counts and `on` are left for the test to
  // fill in. Type and folder are separate arguments so that a scene can also be aimed at a folder
  // that is not its own.
  static KitLibrary::FinalizeRequest request(const QString& type, const QString& kindFolder, const QString& stem,
                                             std::set<QString> features = {}, QMap<QString, QString> titles = {}) {
    KitLibrary::FinalizeRequest r;
    r.type = type;
    r.folder = kindFolder;
    r.stem = stem;
    r.title = "Başlık";
    r.document = "{}";
    r.features = std::move(features);
    r.titles = std::move(titles);
    return r;
  }
  // Puts the draft at a known requirement before a save. The features are replaced, not added to,
  // so calling it without any clears those left by an earlier save, while the contents stay as
  // they were.
  void setApp(const QString& app, QStringList features = {}) {
    KitManifest m = *KitManifest::read(folder);
    m.requirements.app = app;
    m.requirements.features = std::move(features);
    // Writes the manifest back along with its integrity record, so the next finalizeDraft starts
    // from these values. A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE(KitManifest::writeIntegrity(m, folder, test::allKitKinds()).ok());
  }
  bool exists(const QString& path) const { return QFileInfo::exists(folder + "/" + path); }

  QTemporaryDir dir;
  QString folder;
};

}  // namespace

TEST_F(KitFinalizeTest, ScenesAndLooksWriteTheirFilesAndOneContentsEntry) {
  auto scene = request("scene", "scenes", "intro");
  scene.preview = QByteArray("jpeg");
  scene.verticalPreview = QByteArray("tall");
  scene.cameras = 2;
  scene.screens = 1;
  const auto first = KitLibrary::finalizeDraft(folder, scene, test::allKitKinds());
  ASSERT_TRUE(first.ok()) << first.failure().message.toStdString();
  EXPECT_TRUE(exists("scenes/intro.json") && exists("previews/intro.jpg") && exists("previews/intro-9x16.jpg"));
  // Compared as a whole below, so a path, title, preview or count that is lost on the way to the
  // manifest fails the test.
  const KitManifest::Item want{"scene", "scenes/intro.json", "Başlık", "previews/intro.jpg", "previews/intro-9x16.jpg",
                               2, 1, std::nullopt};
  ASSERT_EQ(first->contents.size(), 1u);
  EXPECT_EQ(first->contents[0], want);
  // Saving adds files to the draft, so the integrity record has to be renewed in the same step or
  // the draft would no longer match it.
  EXPECT_TRUE(KitManifest::isIntact(*first, folder, test::allKitKinds()));

  auto look = request("look", "looks", "warm");
  look.preview = QByteArray("jpeg");
  look.verticalPreview = std::nullopt;
  ASSERT_TRUE(KitLibrary::finalizeDraft(folder, look, test::allKitKinds()).ok());
  // A look's preview carries the kind in its name while a scene's has the stem alone, so a scene
  // and a look that share a stem do not overwrite each other's picture.
  EXPECT_TRUE(exists("looks/warm.json") && exists("previews/look-warm.jpg"));

  // The same scene again: one entry, moved to the end, with the newer title.
  scene.title = "Yeni";
  const auto again = KitLibrary::finalizeDraft(folder, scene, test::allKitKinds());
  ASSERT_TRUE(again.ok());
  ASSERT_EQ(again->contents.size(), 2u);
  EXPECT_EQ(again->contents[0].path, "looks/warm.json");
  // What the request did not give stays absent in the entry, not zero or an empty path.
  EXPECT_FALSE(again->contents[0].previewVertical);
  EXPECT_FALSE(again->contents[0].cameras);
  EXPECT_EQ(again->contents[1].title, "Yeni");

  auto moment = request("moment", "moments", "cheer");
  moment.on = {"follow"};
  const auto withOn = KitLibrary::finalizeDraft(folder, moment, test::allKitKinds());
  ASSERT_TRUE(withOn.ok());
  // `back()` finds the moment because a saved item goes to the end of the contents.
  EXPECT_EQ(withOn->contents.back().on, QStringList{"follow"});
}

// The result is the higher of the draft's present requirement and what the saved item needs: an
// alert needs 0.27.0, so a draft at 0.2.9 rises to it and one at 0.30.0 stays. Going from 0.2.9 to
// 0.2.10 also shows that parts compare as numbers, since as text "9" would be the larger.
TEST_F(KitFinalizeTest, RequirementsRiseByTheItemAndNeverFall) {
  struct Case {
    const char* app;
    const char* type;
    const char* folder;
    std::set<QString> features;
    const char* want;
  };
  const Case cases[] = {
      {"0.30.0", "alert", "alerts", {"drives"}, "0.30.0"},
      {"0.2.9", "moment", "moments", {"drives"}, "0.2.10"},
      {"0.2.9", "alert", "alerts", {}, "0.27.0"},
      {"0.1.0", "transition", "transitions", {"video"}, "0.22.0"},
      {"0.1.0", "transition", "transitions", {"history"}, "0.2.11"},
      {"0.1.0", "lens", "lenses", {"blur"}, "0.17.0"},
      {"0.1.0", "moment", "moments", {"text"}, "0.20.0"},
      {"0.1.0", "scene", "scenes", {"feedback"}, "0.2.8"},
      {"0.1.0", "scene", "scenes", {"camera"}, "0.1.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " at " + c.app);
    // The rows share one draft, so the starting version must be set again each time. The alert
    // saved by the first row is still in the contents during the second, which nevertheless
    // expects 0.2.10 and not 0.27.0: only the item being saved raises the requirement, not those
    // already there.
    setApp(c.app);
    const auto m = KitLibrary::finalizeDraft(folder, request(c.type, c.folder, "x", c.features), test::allKitKinds());
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(m->requirements.app, c.want);
  }
}

// A new draft requires only what it holds: the build's own version until an
// item or a translation needs more, never the newest row of the table.
TEST_F(KitFinalizeTest, ADraftRequiresTheOldestStudioThatPlaysWhatItHolds) {
  const std::map<QString, KitManifest::Localized> bilingual{{"tr", {"Taslak", "", {}, std::nullopt}},
                                                            {"en", {"Draft", "", {}, std::nullopt}}};
  struct Case {
    const char* name;
    bool translated;  // made with titles in both languages
    // Null means that nothing is saved and the version comes from createDraft alone.
    const char* type;
    const char* kindFolder;
    bool bilingualName;
    const char* want;
  };
  // The highest need wins: a look asks for 0.2.12 and a second language for 0.2.17, so a look in a
  // translated draft stays at 0.2.17, whichever of the two came first.
  const Case cases[] = {
      {"an empty draft", false, nullptr, nullptr, false, "0.1.0"},
      {"a plain scene", false, "scene", "scenes", false, "0.1.0"},
      {"one look", false, "look", "looks", false, "0.2.12"},
      {"a look with a two-language name", false, "look", "looks", true, "0.2.17"},
      {"an empty translated draft", true, nullptr, nullptr, false, "0.2.17"},
      {"one look in a translated draft", true, "look", "looks", false, "0.2.17"},
      {"one alert", false, "alert", "alerts", false, "0.27.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new draft for each row, because a requirement never falls and would carry over from one
    // row to the next.
    auto made = KitLibrary::createDraft(
        {QString::fromUtf8(c.name), "", "Ada", {}, "tr", std::nullopt,
         c.translated ? std::optional(bilingual) : std::nullopt}, test::allKitKinds());
    ASSERT_TRUE(made.ok());
    QString app = made->first.requirements.app;
    if (c.type) {
      const QMap<QString, QString> titles =
          c.bilingualName ? QMap<QString, QString>{{"tr", "Işık"}, {"en", "Light"}} : QMap<QString, QString>{};
      const auto m = KitLibrary::finalizeDraft(made->second, request(c.type, c.kindFolder, "x", {}, titles), test::allKitKinds());
      ASSERT_TRUE(m.ok());
      app = m->requirements.app;
    }
    EXPECT_EQ(app, c.want);
    // The manifest on disk must agree with the returned one, whether the last writer was
    // createDraft or finalizeDraft.
    EXPECT_EQ(KitManifest::read(made->second)->requirements.app, c.want);
  }
}

// Whatever this build's finalising writes into requires.app, this build
// installs: every row's version, and the highest a draft can reach by
// saving one item of every kind with every feature, are at most its own.
TEST_F(KitFinalizeTest, ThisBuildSatisfiesEveryRequirementItsWritersSet) {
  // An equal version passes, so a row may name the very version being built.
  for (const KitRequirement& row : kitRequirements())
    EXPECT_FALSE(isVersionLower(kitAppVersion(), row.app)) << row.app;
  setApp("0.1.0");
  // Kept by hand: a feature that is not listed here is covered by the loop over the rows above,
  // but not by the saves below.
  const std::set<QString> every{"tracking", "history", "voice", "settings", "background", "dataSources",
                                "drives",   "text",    "blur",  "feedback", "video"};
  std::vector<KitKind> kinds{kitSceneKind()};
  for (const KitKind& kind : test::allKitKinds()) kinds.push_back(kind);
  for (const KitKind& kind : kinds) {
    const std::string type = kind.id.toStdString();
    // The version is set once, before the loop. As it never falls, it gathers the needs of the
    // kinds saved so far, and the last round checks the highest of them all.
    const auto m = KitLibrary::finalizeDraft(
        folder, request(kind.id, kind.folder, "x", every, {{"tr", "Ad"}, {"en", "Name"}}), test::allKitKinds());
    ASSERT_TRUE(m.ok()) << type;
    EXPECT_FALSE(isVersionLower(kitAppVersion(), m->requirements.app)) << type << " " << m->requirements.app.toStdString();
  }
}

TEST_F(KitFinalizeTest, LoadFeaturesCollapseIntoTheLargest) {
  setApp("0.1.0", {"load-3", "camera"});
  // The draft's load-3 and the item's load-12 become one entry, the larger by number; as text "12"
  // would sort before "3". load-x has no number and is dropped, while camera is kept.
  const auto m = KitLibrary::finalizeDraft(folder, request("scene", "scenes", "a", {"load-12", "load-x"}), test::allKitKinds());
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(m->requirements.features, (QStringList{"camera", "load-12"}));
}

TEST_F(KitFinalizeTest, TwoLanguageTitlesGoToTheirLocalesAndAreTakenOutAgain) {
  setApp("0.1.0");
  const auto m = KitLibrary::finalizeDraft(folder, request("look", "looks", "isik", {}, {{"tr", "Işık"}, {"en", "Light"}}), test::allKitKinds());
  ASSERT_TRUE(m.ok());
  ASSERT_TRUE(m->locales);
  // The translated names are keyed by the document's path inside the package, not by its title or
  // stem.
  EXPECT_EQ(m->locales->at("tr").items->at("looks/isik.json"), "Işık");
  EXPECT_EQ(m->locales->at("en").items->at("looks/isik.json"), "Light");
  EXPECT_EQ(m->requirements.app, "0.2.17");

  // Another text in the English entry stays when the item is saved with one language.
  KitManifest withSummary = *m;
  // Added outside finalizeDraft, so the English entry holds something that the next save did not
  // write and must not lose.
  withSummary.locales->at("en").summary = "A summary";
  ASSERT_TRUE(KitManifest::writeIntegrity(withSummary, folder, test::allKitKinds()).ok());
  const auto again = KitLibrary::finalizeDraft(folder, request("look", "looks", "isik", {}, {{"tr", "Işık"}}), test::allKitKinds());
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->locales->at("en").summary, "A summary");
  // The English name was the only one in its list, and the emptied list is removed altogether
  // instead of being left as an empty map. The entry itself survives because of its summary.
  EXPECT_FALSE(again->locales->at("en").items);
  EXPECT_EQ(again->locales->at("tr").items->at("looks/isik.json"), "Işık");
}

TEST_F(KitFinalizeTest, NothingIsWrittenWithoutAManifestOrForANameOutsideTheKindFolders) {
  // The folder must be one that belongs to a kind, and the stem a plain name. Two dots are refused
  // even in the middle, as in `a..b`, where they could not lead to another folder.
  const struct {
    const char* folder;
    const char* stem;
  } refused[] = {{"assets", "x"}, {"../drafts", "x"}, {"scenes", ""}, {"scenes", ".hidden"},
                 {"scenes", "a/b"}, {"scenes", "..x"}, {"scenes", "a..b"}};
  for (const auto& r : refused) {
    const auto m = KitLibrary::finalizeDraft(folder, request("scene", r.folder, r.stem), test::allKitKinds());
    ASSERT_FALSE(m.ok()) << r.folder << "/" << r.stem;
    EXPECT_EQ(m.failure().message, "draft item name is not a file name");
  }
  EXPECT_TRUE(QDir(folder + "/scenes").isEmpty());
  // The name used next is valid, so the refusal can come only from the lost manifest. It has to
  // happen before the document is written, as the last check shows.
  QFile::remove(folder + "/manifest.json");
  const auto none = KitLibrary::finalizeDraft(folder, request("scene", "scenes", "intro"), test::allKitKinds());
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.failure().message, "draft has no manifest");
  EXPECT_FALSE(exists("scenes/intro.json"));
}

}  // namespace pellavo
