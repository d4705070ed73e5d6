// The publish sheet against the stand-in: the version line of an update, an
// item without a preview blocking the send, notes passed through to a
// submission that waits for review, the button while sending, and the terms
// link after a "terms_required" refusal.

#include "platform/gfx/WindowPng.h"
#include "store/views/item/PublishSheet.h"
#include "studio/widgets/Appearance.h"
#include "store/views/tests/StoreViewsFixture.h"
#include "studio/widgets/HeaderButton.h"
#include "kits/testing/KitKindsForTests.h"

#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace pellavo::test {

namespace {

// The calls build on one another: publisher() creates the store and, if there is none yet, the
// account that sheet() dereferences, and draft() returns the package id that sheet() opens. All
// three work on the same `lib`, so the sheet and the store see the draft that was written to disk.
class PublishSheetTest : public StoreViewsFixture {
 protected:
  // A draft of three transitions under the packages root's drafts, the
  // items named in `withoutPreview` lacking their preview.
  QString draft(const QStringList& withoutPreview = {}) {
    const QString made = package("Neon",
                                 {{"transitions/a.json", R"({"title":"A"})"},
                                  {"transitions/b.json", R"({"title":"B"})"},
                                  {"transitions/c.json", R"({"title":"C"})"}},
                                 {{"transition", "transitions/a.json", "Açılış"},
                                  {"transition", "transitions/b.json", "Alkış"},
                                  {"transition", "transitions/c.json", "Kapanış"}});
    auto manifest = KitManifest::read(made);
    EXPECT_TRUE(manifest);
    // Titles decide which items are skipped; the others get a path from their file's base name, so
    // "transitions/a.json" gives "previews/a.png".
    for (auto& item : manifest->contents)
      if (!withoutPreview.contains(item.title)) item.preview = "previews/" + QFileInfo(item.path).baseName() + ".png";
    // This gets the changed manifest together with `made`, so it has to run before the folder is
    // renamed away.
    EXPECT_TRUE(KitManifest::writeIntegrity(*manifest, made, test::allKitKinds()).ok());
    const QString folder = root() + "/drafts/neon";
    // QDir::rename does not create missing parent folders, so "drafts" must exist first.
    QDir().mkpath(root() + "/drafts");
    EXPECT_TRUE(QDir().rename(made, folder));
    // The library has to read the disk again after the move; the one package it then holds is the
    // draft, which is why front() is enough below.
    lib.reload();
    EXPECT_EQ(lib.packages().size(), 1u);
    return lib.packages().empty() ? QString() : lib.packages().front().manifest.id;
  }
  StoreCenter& publisher() {
    if (!account) makeAccount();
    StoreCenter::Settings s;
    // `account` is an inherited member and cannot be captured by name, so the pointer is copied
    // into `a`. The account must therefore outlive the store and not be replaced after this call.
    s.account = [a = account.get()]() -> AccountCenter& { return *a; };
    s.defaults = storeDefaults.get();
    s.clock = &storeClock;
    lib.services = kits.services;  // the fixture's recording ports
    s.kits = &lib;
    // An empty optional means there is no promo video; each item below gets bytes made from its
    // path instead, such as "CLIP:transitions/a.json".
    s.promoVideo = [](const QString&) { return std::optional<QByteArray>{}; };
    s.itemVideo = [](const KitManifest::Item& item, const QString&, const QString&) -> std::optional<QByteArray> {
      return "CLIP:" + item.path.toUtf8();
    };
    store = std::make_unique<StoreCenter>(s);
    return *store;
  }
  // Needs publisher() to have run. A second call builds the new sheet before the old one is
  // destroyed, and references from the earlier call then dangle. The dismiss callback only counts,
  // so the sheet stays alive until `shown` is reset or replaced.
  PublishSheet& sheet(const QString& id) {
    shown = std::make_unique<PublishSheet>(id, [this] { ++dismissed; }, lib, *store, *account);
    shown->show();
    return *shown;
  }
  // Searched for on each call instead of being kept, and null when the sheet has no such button.
  HeaderButton* sendButton() const { return shown->findChild<HeaderButton*>(QStringLiteral("publishSend")); }
  // An absent notice and one without text both give an empty string.
  QString noticeMessage() const {
    auto* l = shown->findChild<QLabel*>(QStringLiteral("publishNoticeMessage"));
    return l ? l->text() : QString();
  }
  QList<testing::StandInRequest> uploads() const {
    QList<testing::StandInRequest> out;
    for (const testing::StandInRequest& r : service.maker().requests())
      if (r.method == "POST" && r.path == "/v1/store/items") out << r;
    return out;
  }

  // Members are destroyed in reverse order, so the sheet goes before the library, and both go
  // before the store and account held by the base fixture.
  KitLibrary lib;
  std::unique_ptr<PublishSheet> shown;
  int dismissed = 0;
};

}  // namespace

TEST_F(PublishSheetTest, TheUpdatesVersionLine) {
  struct Case {
    QString draft, published, line;
  };
  const Case cases[] = {
      {"0.1.0", "0.1.3", "0.1.3 → 0.1.4"}, {"0.2.0", "0.1.3", "0.1.3 → 0.2.1"}, {"1.2", "1.1.9", "1.1.9 → 1.2.1"},
      {"1.0.0", "1.0.0", "1.0.0 → 1.0.1"}, {"2.0.0.7", "1.9.0", "1.9.0 → 2.0.1"},
  };
  for (const Case& c : cases) EXPECT_EQ(publishVersionLine(c.draft, c.published, true), c.line) << c.draft.toStdString();
  // Update mode forced on a draft the store does not know: the draft's version as it is.
  EXPECT_EQ(publishVersionLine("1.0.0", "2.0.0", false), "2.0.0 → 1.0.0");
}

TEST_F(PublishSheetTest, AnItemWithoutAPreviewBlocksSending) {
  signIn();
  publisher();
  const QString id = draft({"Açılış", "Kapanış"});
  PublishSheet& s = sheet(id);
  EXPECT_TRUE(s.sendDisabled());
  ASSERT_TRUE(sendButton());
  EXPECT_FALSE(sendButton()->isEnabled());
  // The notice names the titles in manifest order and leaves out "Alkış", which has a preview.
  EXPECT_EQ(noticeMessage(), localized("Önizlemesi olmayan öğe var (%@). Mağazada her öğenin önizlemesi olmalı; yapay "
                                       "zekandan önizlemeyi yeniden üretmesini iste.",
                                       QStringLiteral("Açılış, Kapanış")));
  sendButton()->click();
  EXPECT_TRUE(uploads().isEmpty());
}

TEST_F(PublishSheetTest, NotesGoWithTheDraftWhichThenWaitsForReview) {
  signIn();
  publisher();
  const QString id = draft();
  PublishSheet& s = sheet(id);
  EXPECT_FALSE(s.sendDisabled());
  // A draft that is not in the store yet shows its own version, with no arrow.
  EXPECT_EQ(s.versionText(), "1.0.0");
  EXPECT_EQ(sendButton()->text(), localized("İncelemeye Gönder"));
  s.findChild<QPlainTextEdit*>(QStringLiteral("publishNotes"))->setPlainText("  Daha yumuşak geçişler.\n");

  // While the send runs the button says so and takes no click.
  sendButton()->click();
  // No events are processed between the click and this check, so the store must be marked busy
  // before click() returns.
  ASSERT_TRUE(store->busy().contains(s.busyKey()));
  ASSERT_TRUE(sendButton());
  EXPECT_FALSE(sendButton()->isEnabled());
  EXPECT_EQ(sendButton()->text(), localized("Gönderiliyor…"));
  sendButton()->click();
  // Dismissal marks the successful end of the send; on a timeout the store's problem text is
  // printed.
  ASSERT_TRUE(waitUntil([&] { return dismissed == 1; })) << store->problems().value(s.busyKey()).toStdString();
  // Exactly one upload also proves that the second click sent nothing.
  ASSERT_EQ(uploads().size(), 1);
  // The content type carries the boundary that separates the form's parts; the first part is the
  // JSON with the notes, expected without the surrounding spaces and newline.
  const auto parts = testing::StoreServiceStandIn::readForm(uploads().front().body, uploads().front().header("Content-Type"));
  ASSERT_TRUE(parts && !parts->isEmpty());
  EXPECT_EQ(QJsonDocument::fromJson(parts->front().bytes).object().value("notes").toString(),
            "Daha yumuşak geçişler.");
  // The test does not know the id of the new listing, so it looks through all of them for a
  // waiting submission.
  bool waiting = false;
  for (const QString& listing : service.order())
    if (auto* l = service.listing(listing); l && l->submission && l->submission->status == "waiting") waiting = true;
  EXPECT_TRUE(waiting);
}

TEST_F(PublishSheetTest, TermsRequiredShowsTheAgreementLink) {
  signIn();
  publisher();
  service.termsAccepted = false;
  const QString id = draft();
  PublishSheet& s = sheet(id);
  sendButton()->click();
  // Waiting for both conditions makes sure the refusal has been recorded and the send is over
  // before the sheet is examined.
  ASSERT_TRUE(waitUntil([&] { return store->needsTerms() && !store->busy().contains(s.busyKey()); }));
  ASSERT_TRUE(waitUntil([&] { return shown->findChild<HeaderButton*>(QStringLiteral("publishTerms")) != nullptr; }));
  EXPECT_EQ(dismissed, 0);
  EXPECT_EQ(noticeMessage(), store->problems().value(s.busyKey()));
  std::vector<QUrl> opened;
  // Records the address and reports success in place of opening a browser.
  installBrowserOpener([&](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  shown->findChild<HeaderButton*>(QStringLiteral("publishTerms"))->click();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened.front(), QUrl("https://pellavo.example/tr/gelistirici"));
  // Closing forgets the failure, so that the next opening starts clean.
  shown.reset();
  // The sheet behind `s` is gone by now, so the key is built from the id instead of asked from
  // busyKey().
  EXPECT_FALSE(store->problems().contains(StoreCenter::draftKey(id)));
}

}  // namespace pellavo::test

namespace pellavo::test {

// The sheet as pictures, in English, dark and light, with the missing-preview warning.
TEST_F(PublishSheetTest, PictureWithAWarning) {
  // Kept so that the last line can put the language back for later tests.
  const QString language = runningLanguage();
  forTesting::setRunningLanguage("en");
  signIn();
  publisher();
  const QString id = draft({"Alkış"});
  const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                     : QStringLiteral(PELLAVO_SNAPSHOT_DIR);
  QDir().mkpath(dir);
  // The appearance is set before each sheet is built, so every picture comes from a sheet created
  // under its own appearance.
  for (Appearance a : {Appearance::dark, Appearance::light}) {
    StudioAppearance::shared().setAppearance(a);
    PublishSheet& s = sheet(id);
    auto* scroll = s.findChild<QScrollArea*>(QStringLiteral("publishScroll"));
    ASSERT_TRUE(scroll);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    const QString path = dir + "/magaza-gonder-uyari" + (a == Appearance::dark ? "-koyu" : "-acik") + ".png";
    ASSERT_TRUE(gfx::writeWindowPng(&s, path).ok()) << path.toStdString();
    EXPECT_FALSE(noticeMessage().isEmpty());
  }
  StudioAppearance::shared().setAppearance(Appearance::dark);
  forTesting::setRunningLanguage(language);
}

}  // namespace pellavo::test
