// Where a draft stands, derived from what the stand-in's answers leave in the
// store client; every state's texts, group and step; pictures of the band.

#include "store/marketplace/DraftStoreBand.h"
#include "store/marketplace/DraftStoreStatus.h"
#include "store/tests/StoreFixture.h"

#include "platform/gfx/WindowPng.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace pellavo::test {

namespace {

using S = DraftStoreStatus;

class DraftStoreStatusTest : public StoreFixture {
 protected:
  // Builds a package with one transition and moves it under the drafts folder by its lower-case
  // title, so "Neon" ends in drafts/neon. The parent folder is created first because the rename
  // needs it to exist.
  QString draft(const QString& title) {
    const QString made = package(title, {{"transitions/a.json", R"({"title":"A"})"}},
                                 {{"transition", "transitions/a.json", "Açılış"}});
    const QString folder = root() + "/drafts/" + title.toLower();
    QDir().mkpath(root() + "/drafts");
    EXPECT_TRUE(QDir().rename(made, folder));
    return folder;
  }
  // Reads the manifest from disk on each call. If it cannot be read, an empty manifest takes its
  // place, so the test fails on its expectations rather than on an empty optional.
  static KitLibrary::Package packageOf(const QString& folder) {
    return {KitManifest::read(folder).value_or(KitManifest{}), folder, {}};
  }
};

}  // namespace

// Publishes one draft for real to pass through notSent, sending and waiting, then rewrites the
// service's listing for each row of a table and syncs before asking again.
TEST_F(DraftStoreStatusTest, FollowsTheStoreThroughEveryState) {
  signIn();
  StoreCenter& s = makePublishingStore();
  const QString folder = draft("Neon");
  EXPECT_EQ(draftStoreStatus(s, packageOf(folder)), S::notSent());

  // Sending while the upload's first request is held.
  service.holdPath = "/v1/store/mine";
  auto running = s.publishDraft(packageOf(folder), {});
  // Sending lasts only while the upload runs, so the test holds a request and waits until it has
  // arrived before looking.
  ASSERT_TRUE(waitUntil([&] { return service.held() == 1; }));
  EXPECT_EQ(draftStoreStatus(s, packageOf(folder)), S::sending());
  // The hold is lifted before the release, so later requests to the same path are not caught as
  // well.
  service.holdPath.clear();
  service.release();
  ASSERT_TRUE(finish(std::move(running)));
  // The service knows the listing by its own item id, which is read from the local publication
  // record.
  const QString id = s.published().at("local.neon").item;
  EXPECT_EQ(draftStoreStatus(s, packageOf(folder)), S::waiting("1.0.0", false));

  struct Case {
    const char* name;
    QString listing;                       // the listing's status
    std::optional<QString> review;         // the submission's status; none: no submission
    std::optional<QString> reason;
    QString submitted;                     // the submitted version
    bool edited;                           // the draft changed since it was sent
    DraftStoreStatus expected;
  };
  // The listing stays at 1.0.0 in all rows, and update rows submit 1.0.1, so the expected version
  // shows which of the two was used. A waiting update expects 1.0.1, while a withdrawn one falls
  // back to the listing's 1.0.0.
  const std::vector<Case> cases = {
      {"waiting", "pending", "waiting", std::nullopt, "1.0.0", false, S::waiting("1.0.0", false)},
      {"in review", "pending", "in_review", std::nullopt, "1.0.0", false, S::inReview("1.0.0", false)},
      {"rejected with reason", "pending", "rejected", QString("  Ses çok yüksek.\n"), "1.0.0", false,
       S::rejected("1.0.0", QString("  Ses çok yüksek.\n"), false)},
      {"withdrawn", "pending", "withdrawn", std::nullopt, "1.0.0", false, S::withdrawn("1.0.0")},
      {"live", "published", std::nullopt, std::nullopt, "1.0.0", false, S::live("1.0.0")},
      {"live, changed", "published", std::nullopt, std::nullopt, "1.0.0", true, S::liveChanged("1.0.0")},
      {"live, review approved", "published", "approved", std::nullopt, "1.0.0", false, S::live("1.0.0")},
      {"live, withdrawn update", "published", "withdrawn", std::nullopt, "1.0.1", false, S::live("1.0.0")},
      {"update waiting", "published", "waiting", std::nullopt, "1.0.1", false, S::waiting("1.0.1", true)},
      {"update in review", "published", "in_review", std::nullopt, "1.0.1", false, S::inReview("1.0.1", true)},
      {"update rejected", "published", "rejected", QString(" \n "), "1.0.1", false,
       S::rejected("1.0.1", QString(" \n "), true)},
      {"listing rejected", "rejected", std::nullopt, std::nullopt, "1.0.0", false,
       S::rejected("1.0.0", std::nullopt, false)},
      {"listing of no known status", "draft", std::nullopt, std::nullopt, "1.0.0", false, S::waiting("1.0.0", false)},
  };
  // The manifest as it was sent is the baseline. Rows marked as edited change a copy, so the
  // folder on disk and the rows after them are unaffected.
  const KitManifest sent = *KitManifest::read(folder);
  for (const Case& c : cases) {
    auto* l = service.listing(id);
    l->item["status"] = c.listing;
    l->item["version"] = "1.0.0";
    if (c.review) {
      l->submission->status = *c.review;
      l->submission->reason = c.reason;
      l->submission->item["version"] = c.submitted;
    }
    // The submission is set aside because rows without a review remove it. It is put back at the
    // end of the pass, since the next row with a review writes into it.
    auto submission = l->submission;
    if (!c.review) l->submission.reset();
    KitManifest m = sent;
    // Renaming a single entry, from "Açılış" to "Kapanış", is enough for the draft to count as
    // changed.
    if (c.edited) m.contents[0].title = "Kapanış";
    // The store answers from what it last fetched, so the altered listing has to be synced before
    // the state is asked for.
    finish(s.sync());
    // In the last row neither the listing's status nor a review decides, so the expected waiting
    // state comes from the local record left by the publication above.
    EXPECT_EQ(draftStoreStatus(s, {m, folder, {}}), c.expected) << c.name;
    l->submission = submission;
  }
}

TEST(DraftStoreStatusTexts, TitlesGroupsStepsAndReasons) {
  struct Case {
    DraftStoreStatus status;
    QString title;
    S::Group group;
    int step;
    std::optional<QString> version;
    std::optional<QString> reason;
  };
  // The rows include the edges: a waiting state with an empty version reports none, a reason of "
  // \n\t" reports none, and "  Ses  " keeps its spaces.
  const std::vector<Case> cases = {
      {S::notSent(), "Mağazaya gönderilmedi", S::Group::notSent, 0, std::nullopt, std::nullopt},
      {S::sending(), "Gönderiliyor", S::Group::notSent, 1, std::nullopt, std::nullopt},
      {S::withdrawn("1.0.0"), "Gönderim geri çekildi", S::Group::notSent, 0, QString("1.0.0"), std::nullopt},
      {S::waiting("", false), "Onay bekliyor", S::Group::pending, 1, std::nullopt, std::nullopt},
      {S::waiting("1.0.1", true), "Güncelleme onay bekliyor", S::Group::pending, 1, QString("1.0.1"), std::nullopt},
      {S::inReview("1.0.0", false), "İnceleniyor", S::Group::pending, 2, QString("1.0.0"), std::nullopt},
      {S::inReview("1.0.1", true), "Güncelleme inceleniyor", S::Group::pending, 2, QString("1.0.1"), std::nullopt},
      {S::rejected("1.0.0", QString("  Ses  "), false), "Reddedildi", S::Group::rejected, 2, QString("1.0.0"),
       QString("  Ses  ")},
      {S::rejected("1.0.0", QString(" \n\t"), true), "Güncelleme reddedildi", S::Group::rejected, 2, QString("1.0.0"),
       std::nullopt},
      {S::rejected("1.0.0", std::nullopt, false), "Reddedildi", S::Group::rejected, 2, QString("1.0.0"), std::nullopt},
      {S::live("1.2.0"), "Mağazada yayında", S::Group::live, 3, QString("1.2.0"), std::nullopt},
      {S::liveChanged("1.2.0"), "Yayında · değişiklikler gönderilmedi", S::Group::live, 3, QString("1.2.0"),
       std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.status.title(), c.title);
    EXPECT_EQ(c.status.group(), c.group) << c.title.toStdString();
    EXPECT_EQ(c.status.currentStep(), c.step) << c.title.toStdString();
    EXPECT_EQ(c.status.version(), c.version) << c.title.toStdString();
    EXPECT_EQ(c.status.rejectionReason(), c.reason) << c.title.toStdString();
    EXPECT_FALSE(c.status.explanation().isEmpty());
  }
  // Equality must see the update flag, because setStatus() ignores an equal status and would
  // otherwise keep the old title.
  EXPECT_NE(S::waiting("1.0.0", false), S::waiting("1.0.0", true));
  // A missing reason and an empty one count as different states, although neither is shown.
  EXPECT_NE(S::rejected("1", std::nullopt, false), S::rejected("1", QString(), false));
  QStringList titles;
  for (S::Group g : S::groups()) titles << S::groupTitle(g);
  EXPECT_EQ(titles, (QStringList{"Gönderilmedi", "Onay bekliyor", "Yayında", "Reddedildi"}));
  EXPECT_EQ(S::stepLabels(), (QStringList{"Taslak", "Gönderildi", "İnceleniyor", "Yayında"}));

  // The same widget goes from rejected to in review. Both stand on step 2, so the name under it
  // must follow the kind of state and not the step number.
  DraftStoreSteps steps(S::rejected("1", std::nullopt, false));
  EXPECT_EQ(steps.stepName(2), "Reddedildi");
  steps.setStatus(S::inReview("1", false));
  EXPECT_EQ(steps.stepName(2), "İnceleniyor");
}

// Writes six pictures, three states in two appearances. The test checks the titles and that each
// file was written; it does not compare the images.
TEST(DraftStoreBandPictures, ThreeStatesInEnglishDarkAndLight) {
  // The environment variable, when set, takes precedence over the folder built into the test.
  const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                     : QStringLiteral(PELLAVO_SNAPSHOT_DIR);
  QDir().mkpath(dir);
  // The language is kept here and put back at the end, so later tests do not run in English.
  const QString running = runningLanguage();
  forTesting::setRunningLanguage("en");
  struct Shot {
    const char* name;
    DraftStoreStatus status;
    const char* action;
  };
  // Between them the shots cover an update with its version, a refusal with the reason box and a
  // live draft with all steps ticked. The reason stays Turkish in the English pictures, as the
  // band shows it untranslated.
  const std::vector<Shot> shots = {
      {"bekliyor", S::waiting("1.0.1", true), "Gönderimi Geri Çek"},
      {"reddedildi", S::rejected("1.0.0", QString("Ses efektleri çok yüksek; yayında konuşmayı bastırıyor."), false),
       "Yeniden Gönder"},
      {"yayinda", S::live("1.2.0"), "Mağazada Gör"},
  };
  // The English interface shows English.
  EXPECT_EQ(S::live("1").title(), "Live in the store");
  EXPECT_EQ(S::rejected("1", std::nullopt, false).explanation(), "Fix it as the reason says and send it again.");
  for (Appearance a : {Appearance::dark, Appearance::light}) {
    // Both the shared appearance and the host's palette are set, so the band's own colours and the
    // background behind it belong to the same look.
    StudioAppearance::shared().setAppearance(a);
    const QString suffix = a == Appearance::dark ? "-koyu" : "-acik";
    for (const Shot& shot : shots) {
      QWidget host;
      host.setPalette(qtPalette(a));
      host.setAutoFillBackground(true);
      // With 560 for the host, its margins leave 540 for the band, and the band's own margins
      // leave 516 for the step row, or 129 for each step.
      host.setFixedWidth(560);
      auto* column = new QVBoxLayout(&host);
      column->setContentsMargins(10, 10, 10, 10);
      auto* band = new DraftStoreBand(shot.status, &host);
      // The button has no parent here; setAction() gives it to the band, which goes away with the
      // host at the end of each pass.
      band->setAction(new QPushButton(localized(shot.action)));
      column->addWidget(band);
      EXPECT_EQ(band->titleText(), shot.status.title());
      const auto written = gfx::writeWindowPng(&host, dir + "/magaza-taslak-" + shot.name + suffix + ".png");
      ASSERT_TRUE(written.ok());
    }
  }
  StudioAppearance::shared().setAppearance(Appearance::dark);
  forTesting::setRunningLanguage(running);
}

// A change of state seen by a person fades the old band out over the new one;
// an equal state, a hidden band or motion turned off changes at once.
TEST(DraftStoreBandMotion, AChangeOfStateFadesTheOldBandOut) {
  const bool instant = StudioMotion::instant();
  // Motion has to be on, or setStatus() would skip the fade this test looks for. The earlier
  // setting is put back on the last line.
  StudioMotion::setInstant(false);
  DraftStoreBand band(S::waiting("1.0.1", true));
  band.setStatus(S::inReview("1.0.1", true));
  EXPECT_FALSE(band.fading()) << "not shown: nothing to fade";
  band.resize(560, 200);
  band.show();
  // setStatus() fades only a visible band, so the window must be up before the changes that
  // follow.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&band));
  band.setStatus(S::inReview("1.0.1", true));
  EXPECT_FALSE(band.fading()) << "the same state";
  band.setStatus(S::live("1.0.1"));
  EXPECT_TRUE(band.fading());
  EXPECT_EQ(band.titleText(), S::live("1.0.1").title()) << "the new state shows under the fade at once";
  // The macro runs the event loop while it waits, which lets the animation reach 0 and hide the
  // overlay.
  QTRY_VERIFY_WITH_TIMEOUT(!band.fading(), pellavo::test::kTestLimitMs);
  // The window is still shown at this point, so motion being off is what keeps the next change
  // from fading.
  StudioMotion::setInstant(true);
  band.setStatus(S::liveChanged("1.0.1"));
  EXPECT_FALSE(band.fading());
  StudioMotion::setInstant(instant);
}

}  // namespace pellavo::test
