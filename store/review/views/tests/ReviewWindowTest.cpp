// The review window against the stand-in: a draft sent by one account, seen
// by a reviewer in the queue, opened with its items to try, decided through
// the pane, the trial installation gone when the window closes, and the
// creator's card live once approved.

#include "platform/gfx/WindowPng.h"
#include "store/marketplace/views/DraftCards.h"
#include "store/marketplace/views/MyCreationsView.h"
#include "store/review/views/ReviewWindow.h"
#include "studio/widgets/Appearance.h"
#include "store/tests/StoreFixture.h"
#include "studio/widgets/HeaderButton.h"
#include "studio/widgets/InWindowSheet.h"
#include "studio/widgets/SmallPill.h"
#include "kits/testing/KitKindsForTests.h"

#include <QLabel>
#include <QPushButton>

#include <cstdlib>
#include <functional>

namespace pellavo::test {

namespace {

class ReviewWindowTest : public StoreFixture {
 protected:
  // Ayla's draft of a scene and a moment, sent for review.
  QString sendDraft() {
    signIn("Ayla");
    makePublishingStore();
    const QString made = package("Sahne", {{"scenes/acilis.json", R"({"title":"Açılış"})"},
                                           {"moments/alkis.json", R"({"title":"Alkış"})"}},
                                 {{"scene", "scenes/acilis.json", "Açılış"}, {"moment", "moments/alkis.json", "Alkış"}});
    const QString folder = root() + "/drafts/sahne";
    QDir().mkpath(root() + "/drafts");
    EXPECT_TRUE(QDir().rename(made, folder));
    QString submission;
    service.onSubmission = [&](const QString&, const QString& id) { submission = id; };
    EXPECT_TRUE(finish(store->publishDraft({*KitManifest::read(folder), folder, {}}, {})));
    ayla = std::move(account);
    return submission;
  }
  ReviewCenter& center() {
    ReviewCenter::Services s;
    s.account = [a = account.get()]() -> AccountCenter& { return *a; };
    s.confirmLink = [](const QString&) { return true; };
    s.isLive = [this] { return live; };
    s.momentId = [](const QString& package, const QString& path) { return package + "|" + path; };
    s.fireMoment = [this](const QString& id) { fired << id; };
    s.removeMoment = [](const QString&) {};
    s.add = [this](const KitLibrary::Scene& e, const KitLibrary::Package& p, Switcher& to) {
      return kits.add(e, p, to, true);
    };
    s.kinds = test::allKitKinds();
    review = std::make_unique<ReviewCenter>(s);
    review->setSwitcher(sw);
    return *review;
  }
  ReviewWindow& window() {
    shown = std::make_unique<ReviewWindow>(*review, StorePictureLoader{}, [this] { return live; });
    shown->resize(1000, 700);
    shown->show();
    return *shown;
  }
  // A reviewer with the queue loaded and the window up.
  ReviewWindow& reviewer() {
    submission = sendDraft();
    signInAs("Ece", "reviewer");
    sw = &start();
    center();
    finish(review->loadQueue());
    return window();
  }
  void openFirst() {
    shown->clickRow(0);
    ASSERT_TRUE(waitUntil([&] { return review->package().has_value() && shown->face() == "submission"; }));
  }
  QList<testing::StandInRequest> decisions() const {
    QList<testing::StandInRequest> out;
    for (const auto& r : service.maker().requests())
      if (r.method == "POST" && r.path.endsWith("/decision")) out << r;
    return out;
  }

  std::unique_ptr<AccountCenter> ayla;
  std::unique_ptr<ReviewCenter> review;
  std::unique_ptr<ReviewWindow> shown;
  Switcher* sw = nullptr;
  QString submission;
  QStringList fired;
  bool live = false;
};

}  // namespace

TEST_F(ReviewWindowTest, QueueRowsAndSelection) {
  ReviewWindow& w = reviewer();
  EXPECT_EQ(w.countText(), "1");
  auto rows = w.queueRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].title, "Sahne");
  EXPECT_EQ(rows[0].version, "1.0.0");
  EXPECT_EQ(rows[0].state, "Bekliyor");
  EXPECT_EQ(rows[0].developer, "Ayla");
  EXPECT_FALSE(rows[0].selected);
  EXPECT_EQ(w.face(), "hint");
  EXPECT_EQ(w.messageText(), "Soldan bir gönderim seç.");
  openFirst();
  rows = w.queueRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].selected);
}

TEST_F(ReviewWindowTest, AnEmptyQueueAndAnIdleCentre) {
  signInAs("Ece", "reviewer");
  sw = &start();
  center();
  ReviewWindow& w = window();
  EXPECT_EQ(w.face(), "hint");
  EXPECT_EQ(w.messageText(), "Yönetim panelinde bir gönderime \"Bilgisayarda dene\" de ya da soldan seç.");
  finish(review->loadQueue());
  EXPECT_EQ(w.countText(), "0");
  EXPECT_TRUE(w.queueRows().empty());
}

TEST_F(ReviewWindowTest, SubmissionSectionsAndTryButtonsPerKind) {
  ReviewWindow& w = reviewer();
  openFirst();
  // Upper-cased in the Turkish locale: the dotted capital İ.
  const QStringList titles = w.sectionTitles();
  EXPECT_TRUE(titles.contains("OTOMATİK DENETİMLER")) << titles.join("|").toStdString();
  EXPECT_TRUE(titles.contains("ÖĞELERİ DENE"));
  EXPECT_TRUE(w.metaText().contains("Ayla")) << w.metaText().toStdString();

  auto pills = w.tryButtons();
  ASSERT_EQ(pills.size(), 2u);
  std::map<QString, SmallPill*> byTitle;
  for (SmallPill* p : pills) byTitle[p->text()] = p;
  ASSERT_TRUE(byTitle.count("Düzenleyicide Aç"));
  ASSERT_TRUE(byTitle.count("Oynat"));
  EXPECT_EQ(byTitle["Oynat"]->toolTip(), "Anı önizlemede oynatır (yayındayken kapalı).");
  EXPECT_TRUE(byTitle["Oynat"]->isEnabled());
  byTitle["Oynat"]->click();
  EXPECT_EQ(fired.size(), 1);
  // On air, the moment cannot be played; the scene can still be opened.
  live = true;
  w.refresh();
  for (SmallPill* p : w.tryButtons()) EXPECT_EQ(p->isEnabled(), p->text() != "Oynat") << p->text().toStdString();
}

TEST_F(ReviewWindowTest, PresetsAndTheRejectButton) {
  ReviewWindow& w = reviewer();
  openFirst();
  ASSERT_TRUE(w.decisionShown());
  ASSERT_EQ(ReviewWindow::reasonPresets().size(), 7u);
  EXPECT_EQ(ReviewWindow::reasonPresets()[2].title, "Işık güvenliği");
  EXPECT_FALSE(w.rejectButton()->isEnabled());
  // The Turkish word is the guests' "Decline" too; a review's reads "Reject".
  EXPECT_EQ(w.rejectButton()->text(), "Reddet");
  const QString language = runningLanguage();
  forTesting::setRunningLanguage(QStringLiteral("en"));
  EXPECT_EQ(localized("Reddet@@inceleme"), "Reject");
  EXPECT_EQ(localized("Reddet"), "Decline");
  forTesting::setRunningLanguage(language);
  w.setReason(" \n ");
  EXPECT_FALSE(w.rejectButton()->isEnabled()) << "white space is no reason";
  EXPECT_TRUE(w.approveButton()->isEnabled());
  w.choosePreset(1);
  EXPECT_EQ(w.reason(), ReviewWindow::reasonPresets()[1].reason);
  EXPECT_EQ(w.highlightedPreset(), 1);
  EXPECT_TRUE(w.rejectButton()->isEnabled());
  w.setReason(w.reason() + "!");
  EXPECT_EQ(w.highlightedPreset(), -1);
  w.choosePreset(6);
  EXPECT_EQ(w.reason(), ReviewWindow::reasonPresets()[6].reason);
}

TEST_F(ReviewWindowTest, ApprovalSendsReasonAndNoteThenShowsTheResult) {
  ReviewWindow& w = reviewer();
  openFirst();
  // No reason is needed to approve; what is typed goes along.
  w.setNote("iyi iş");
  w.approveButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !w.resultText().isEmpty(); }));
  const auto sent = decisions();
  ASSERT_EQ(sent.size(), 1);
  const QJsonObject body = QJsonDocument::fromJson(sent[0].body).object();
  EXPECT_TRUE(body.value("approve").toBool());
  EXPECT_EQ(body.value("reason").toString(), "");
  EXPECT_EQ(body.value("note").toString(), "iyi iş");
  EXPECT_EQ(w.resultText(), "Onaylandı · yayında");
  EXPECT_FALSE(w.decisionShown());
  // A success clears the texts (once the queue was read again).
  EXPECT_TRUE(waitUntil([&] { return w.note().isEmpty(); }));
}

TEST_F(ReviewWindowTest, RejectionSendsTheUntrimmedReason) {
  ReviewWindow& w = reviewer();
  openFirst();
  w.setReason(" Yüzü kapatıyor \n");
  w.setNote("ekip");
  w.rejectButton()->click();
  ASSERT_TRUE(w.rejectConfirmation());
  auto* act = w.rejectConfirmation()->findChild<QPushButton*>(QStringLiteral("destructive"));
  ASSERT_TRUE(act);
  act->click();
  ASSERT_TRUE(waitUntil([&] { return !w.resultText().isEmpty(); }));
  const auto sent = decisions();
  ASSERT_EQ(sent.size(), 1);
  const QJsonObject body = QJsonDocument::fromJson(sent[0].body).object();
  EXPECT_FALSE(body.value("approve").toBool());
  EXPECT_EQ(body.value("reason").toString(), " Yüzü kapatıyor \n");
  EXPECT_EQ(body.value("note").toString(), "ekip");
  EXPECT_EQ(w.resultText(), "Reddedildi ·  Yüzü kapatıyor \n") << w.resultText().toStdString();
  EXPECT_TRUE(waitUntil([&] { return w.reason().isEmpty() && w.note().isEmpty(); }));
}

TEST_F(ReviewWindowTest, ClosingTheWindowClearsTheTrial) {
  reviewer();
  openFirst();
  const QString trial = review->package()->dir;
  ASSERT_TRUE(QFileInfo::exists(trial));
  shown->tryButtons().front()->click();
  shown.reset();
  EXPECT_FALSE(QFileInfo::exists(trial));
  EXPECT_FALSE(review->current());
  EXPECT_FALSE(review->package());
  // Made anew, the window has no texts and no selection.
  ReviewWindow& again = window();
  EXPECT_EQ(again.reason(), "");
  for (const auto& row : again.queueRows()) EXPECT_FALSE(row.selected);
}

}  // namespace pellavo::test

namespace pellavo::test {

// The window with an open submission and its decision pane, in English, dark and light.
TEST_F(ReviewWindowTest, PictureWithAnOpenSubmission) {
  const QString language = runningLanguage();
  forTesting::setRunningLanguage("en");
  reviewer();
  openFirst();
  shown->choosePreset(2);
  shown->setNote("Checked on the small laptop");
  const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                     : QStringLiteral(PELLAVO_SNAPSHOT_DIR);
  QDir().mkpath(dir);
  for (Appearance a : {Appearance::dark, Appearance::light}) {
    StudioAppearance::shared().setAppearance(a);
    setWindowAppearance(shown.get(), a);
    shown->refresh();
    const QString path = dir + "/inceleme" + (a == Appearance::dark ? "-koyu" : "-acik") + ".png";
    ASSERT_TRUE(gfx::writeWindowPng(shown.get(), path).ok()) << path.toStdString();
  }
  StudioAppearance::shared().setAppearance(Appearance::dark);
  forTesting::setRunningLanguage(language);
}

}  // namespace pellavo::test


namespace pellavo::test {

// The whole road: the creator's card waits for approval, the reviewer
// approves in the window, and after the creator's next sync the card is live.
TEST_F(ReviewWindowTest, AnApprovedDraftsCardTurnsLive) {
  KitLibrary lib;
  lib.services = kits.services;
  ReviewWindow& w = reviewer();
  lib.reload();
  ASSERT_EQ(lib.packages().size(), 1u);
  finish(store->sync());
  MyCreationsView::Services h;
  h.status = [&](const KitLibrary::Scene& s, const KitLibrary::Package& p) { return lib.itemStatus(s, p, *sw); };
  MyCreationsView mine(h, lib, *store, *storeDefaults);
  mine.resize(1200, 800);
  mine.show();
  ASSERT_EQ(mine.cards().size(), 1u);
  ASSERT_TRUE(mine.cards().front()->chip());
  EXPECT_EQ(mine.cards().front()->chip()->label(), "Onay bekliyor");

  openFirst();
  w.approveButton()->click();
  ASSERT_TRUE(waitUntil([&] { return w.resultText() == "Onaylandı · yayında"; }));
  shown.reset();  // the trial goes with the window
  finish(store->sync());
  ASSERT_EQ(mine.cards().size(), 1u);
  ASSERT_TRUE(mine.cards().front()->chip());
  EXPECT_EQ(mine.cards().front()->chip()->label(), "Yayında");
  EXPECT_EQ(mine.cards().front()->storeText(), "");
}

}  // namespace pellavo::test

namespace pellavo::test {

namespace {

// The rows of `image` that hold text: bands of rows with a pixel well away
// from the background at the corner. A band lower than `mark` (the dot of
// an İ, an accent above the line) joins the band below it.
std::vector<std::pair<int, int>> inkBands(const QImage& image, int mark) {
  const int background = qGray(image.pixel(0, 0));
  std::vector<std::pair<int, int>> bands;
  for (int y = 0; y < image.height(); ++y) {
    bool ink = false;
    for (int x = 0; x < image.width() && !ink; ++x) ink = std::abs(qGray(image.pixel(x, y)) - background) > 40;
    if (!ink) continue;
    if (!bands.empty() && bands.back().second == y - 1) bands.back().second = y;
    else bands.emplace_back(y, y);
  }
  for (size_t i = 0; i + 1 < bands.size();)
    if (bands[i].second - bands[i].first + 1 < mark) {
      bands[i + 1].first = bands[i].first;
      bands.erase(bands.begin() + qsizetype(i));
    } else {
      ++i;
    }
  return bands;
}

}  // namespace

// The message face with its three long texts, in both languages and both
// appearances: every line of the wrapped text is drawn, whole. The pictures are kept for looking at.
TEST_F(ReviewWindowTest, TheMessageFaceDrawsEveryLineOfItsText) {
  const QString language = runningLanguage();
  signInAs("Ece", "user");
  sw = &start();
  center();
  const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                     : QStringLiteral(PELLAVO_SNAPSHOT_DIR);
  QDir().mkpath(dir);
  const struct {
    const char* name;
    std::function<void()> show;
  } faces[] = {
      {"bos", [&] { review->clear(); }},
      {"yetki", [&] { finish(review->open("00000000-0000-0000-0000-000000000000")); }},
      {"adres", [&] { review->openLink(QUrl("pellavo://review/../etc")); }},
  };
  for (const char* lang : {"tr", "en"}) {
    forTesting::setRunningLanguage(lang);
    for (const auto& face : faces) {
      shown.reset();
      review = nullptr;
      center();
      face.show();
      ReviewWindow& w = window();
      SCOPED_TRACE(std::string(lang) + " " + face.name + ": " + w.messageText().toStdString());
      ASSERT_NE(w.face(), "submission");
      for (Appearance a : {Appearance::dark, Appearance::light}) {
        StudioAppearance::shared().setAppearance(a);
        setWindowAppearance(shown.get(), a);
        w.refresh();
        const QString path = dir + "/inceleme-mesaj-" + face.name + "-" + lang + (a == Appearance::dark ? "-koyu" : "-acik") + ".png";
        ASSERT_TRUE(gfx::writeWindowPng(shown.get(), path).ok()) << path.toStdString();
        auto* label = shown->findChild<QLabel*>(QStringLiteral("reviewMessage"));
        ASSERT_TRUE(label);
        const QImage picture(path);
        const QRect box(label->mapTo(shown.get(), QPoint(0, 0)), label->size());
        // The picture may be at another scale than the widget.
        const double scale = double(picture.width()) / shown->width();
        const QRect scaled(int(box.x() * scale), int(box.y() * scale), int(box.width() * scale),
                           int(box.height() * scale));
        const QFontMetrics m(label->font());
        const auto bands = inkBands(picture.copy(scaled.adjusted(-2, -2, 2, 2)), int(m.ascent() * scale * 0.35));
        const int lines =
            m.boundingRect(QRect(0, 0, label->width(), 10000), Qt::TextWordWrap | Qt::AlignCenter, w.messageText()).height() /
            m.lineSpacing();
        EXPECT_GE(lines, 1);
        EXPECT_EQ(int(bands.size()), lines);
        // A line cut by the label's edge shows as a band of half its height.
        for (const auto& [top, bottom] : bands) EXPECT_GE(bottom - top + 1, int(m.ascent() * scale * 0.6)) << "a half line";
      }
    }
  }
  StudioAppearance::shared().setAppearance(Appearance::dark);
  forTesting::setRunningLanguage(language);
}

}  // namespace pellavo::test
