// The staff review against the stand-in: a draft published by one account,
// listed, opened, trial-installed and tried by a reviewer, then decided; who
// may review, which links open, and what clearing leaves behind.

#include "kits/overlays/archive/KitArchive.h"
#include "store/marketplace/DraftStoreStatus.h"
#include "store/review/ReviewCenter.h"
#include "store/tests/StoreFixture.h"

#include "studio/navigation/Navigation.h"
#include "test/support/LogCapture.h"
#include "kits/testing/KitKindsForTests.h"

#include <QJsonArray>

namespace pellavo::test {

namespace {

// Tests call sendDraft() first, then sign in the account under test, then call center(), which
// binds to whatever account is current at that moment. The hooks write into `asked`, `fired` and
// `removed`, and read `confirm` and `live` when they are called, so a test can change those
// halfway through.
class ReviewCenterTest : public StoreFixture {
 protected:
  // A's draft of a scene and a moment, sent; A's account and store kept aside.
  QString sendDraft() {
    signIn("Ayla");
    makePublishingStore();
    const QString made = package("Sahne", {{"scenes/acilis.json", R"({"title":"Açılış"})"},
                                           {"moments/alkis.json", R"({"title":"Alkış"})"}},
                                 {{"scene", "scenes/acilis.json", "Açılış"}, {"moment", "moments/alkis.json", "Alkış"}});
    // The draft moves to a folder that stays known to the test, because its manifest is read again
    // from there after the approval.
    draftFolder = root() + "/drafts/sahne";
    QDir().mkpath(root() + "/drafts");
    EXPECT_TRUE(QDir().rename(made, draftFolder));
    QString submission;
    // The publish call is only checked for success, so the id is picked up from the service's own
    // hook.
    service.onSubmission = [&](const QString&, const QString& id) { submission = id; };
    EXPECT_TRUE(finish(store->publishDraft({*KitManifest::read(draftFolder), draftFolder, {}}, {})));
    // Moving the account out keeps it alive for the author's `store`, which one test syncs after
    // the reviewer has signed in and decided.
    ayla = std::move(account);
    return submission;
  }
  // Assigning to `review` destroys the centre made before, so a reference from an earlier call
  // must not be used after this one.
  ReviewCenter& center() {
    ReviewCenter::Services s;
    // The pointer is captured now, not looked up at each use. A test that signs in somebody else
    // therefore has to ask for a new centre.
    s.account = [a = account.get()]() -> AccountCenter& { return *a; };
    s.confirmLink = [this](const QString& shortId) {
      asked << shortId;
      return confirm;
    };
    s.isLive = [this] { return live; };
    // The id is put together from both parts, so package "p" and path "moments/alkis.json" give
    // "p|moments/alkis.json". That is enough to compare what was fired with what was later
    // removed.
    s.momentId = [](const QString& package, const QString& path) { return package + "|" + path; };
    s.fireMoment = [this](const QString& id) { fired << id; };
    s.removeMoment = [this](const QString& id) { removed << id; };
    s.add = [this](const KitLibrary::Scene& e, const KitLibrary::Package& p, Switcher& to) {
      return kits.add(e, p, to, true);
    };
    s.kinds = test::allKitKinds();
    review = std::make_unique<ReviewCenter>(s);
    return *review;
  }
  // Needs an opened package with at least one item. When no item has the type, the failure is
  // recorded and the first item is returned, so that the function still has something to refer to.
  const KitLibrary::Scene& entry(const QString& type) const {
    for (const auto& e : review->package()->scenes)
      if (e.item.type == type) return e;
    ADD_FAILURE() << "no " << type.toStdString();
    return review->package()->scenes.front();
  }
  // Empty in every phase but Failed, which lets a wait use it as its sign that an open went wrong.
  QString failedText() const {
    const auto* failed = std::get_if<ReviewCenter::Failed>(&review->phase());
    return failed ? failed->text : QString();
  }
  // Counts what reached the service under the review routes. Zero shows that a refusal was made
  // locally and not by the server.
  int reviewRequests() const {
    int n = 0;
    for (const auto& r : service.maker().requests()) n += r.path.startsWith("/v1/review/");
    return n;
  }

  std::unique_ptr<AccountCenter> ayla;
  std::unique_ptr<ReviewCenter> review;
  QString draftFolder;
  QStringList asked, fired, removed;
  bool confirm = true;
  bool live = false;
};

}  // namespace

// One pass through the whole review, where each step builds on the last: the queue, the link, the
// trial, the decision and the clearing. The scene count from before the trial is compared again at
// the end.
TEST_F(ReviewCenterTest, AReviewerOpensTriesAndApproves) {
  const QString submission = sendDraft();
  ASSERT_EQ(submission.size(), 36);
  signInAs("Ece", "reviewer");
  Switcher& sw = start();
  ReviewCenter& r = center();
  // The trial adds its scene to this studio, so it is set before any item is tried.
  r.setSwitcher(&sw);

  finish(r.loadQueue());
  ASSERT_EQ(r.queue().size(), 1u);
  EXPECT_EQ(r.queue()[0].id, submission);
  EXPECT_EQ(r.queue()[0].title, "Sahne");
  EXPECT_TRUE(std::holds_alternative<ReviewCenter::Ready>(r.phase()));

  LogCapture log;
  // The request is a running number, so the test compares it with its value just before the link
  // instead of a fixed one.
  const auto requested = r.windowRequest();
  r.openLink(QUrl("pellavo://review/" + submission));
  // The question shows only the first 8 of the 36 characters.
  EXPECT_EQ(asked, QStringList{submission.left(8)});
  EXPECT_EQ(r.windowRequest(), requested + 1);
  // openLink() returns before the download is done. The wait ends on a package or on a failure
  // text, so a failed open reports its reason at once instead of running into the time limit.
  ASSERT_TRUE(waitUntil([&] { return r.package().has_value() || !failedText().isEmpty(); }));
  ASSERT_TRUE(r.package()) << failedText().toStdString();
  // Copied while the package is there: clear() empties package(), and the path is needed after
  // that.
  const QString trial = r.package()->dir;
  // Both sides are made canonical, because a temporary folder reached through a symbolic link
  // would otherwise give two spellings of one place.
  EXPECT_EQ(QFileInfo(trial).canonicalFilePath(), QFileInfo(root() + "/review/" + submission).canonicalFilePath());
  // The log line has its own wait, since the package being set does not by itself show that the
  // line was written.
  ASSERT_TRUE(waitUntil([&] { return log.contains("[inceleme] açıldı: Sahne 1.0.0 · "); }));
  EXPECT_EQ(r.current()->id, submission);

  // A scene: added, opened in the editor, remembered.
  const size_t scenes = sw.sceneList().scenes().size();
  r.tryItem(entry("scene"));
  EXPECT_FALSE(r.problem()) << r.problem().value_or("").toStdString();
  ASSERT_EQ(sw.sceneList().scenes().size(), scenes + 1);
  ASSERT_EQ(r.triedScenes().size(), 1u);
  // The tried scene is the one being edited, not merely one more in the list.
  EXPECT_EQ(sw.editingSceneID(), r.triedScenes()[0]);
  EXPECT_TRUE(Navigation::of(sw).isEditing());
  // A moment: added once, played each time, but never while live.
  r.tryItem(entry("moment"));
  // The second try must not add the moment again: one remembered id, two firings.
  r.tryItem(entry("moment"));
  EXPECT_EQ(r.triedMoments().size(), 1);
  EXPECT_EQ(fired.size(), 2);
  live = true;
  r.tryItem(entry("moment"));
  // Still two firings: the third try is turned away because `live` is now true, and the reason
  // goes to problem().
  EXPECT_EQ(fired.size(), 2);
  EXPECT_EQ(r.problem(), "Yayındayken an denenmez: yayın görüntüsüne düşer.");

  EXPECT_TRUE(finish(r.decide(true, "", "iyi")));
  EXPECT_FALSE(r.deciding());
  EXPECT_EQ(r.current()->status, "approved");
  // The queue held this one submission, so recording the decision leaves it empty.
  EXPECT_TRUE(r.queue().empty());
  EXPECT_TRUE(log.contains("[inceleme] karar: onay · Sahne 1.0.0"));
  // A decided submission takes no second decision.
  EXPECT_FALSE(finish(r.decide(false, "x", "")));
  // The refusal tells the reviewer that the state has changed meanwhile, not that saving failed.
  EXPECT_EQ(r.problem(), "Bu arada durum değişti; bu artık yapılamıyor.");

  // The author's store now shows the kit live.
  finish(store->sync());
  // Built from the draft folder again, so the status is worked out for the author's own copy and
  // not for the reviewer's trial.
  const KitLibrary::Package sent{*KitManifest::read(draftFolder), draftFolder, {}};
  EXPECT_EQ(draftStoreStatus(*store, sent), DraftStoreStatus::live("1.0.0"));

  // Clearing takes back the tried scene and moment and the trial folder.
  const QStringList moments = r.triedMoments();
  // Both firings used the same id, so the one remembered moment equals the first of them. The list
  // is copied before clear() so that it can be compared with `removed` afterwards.
  EXPECT_EQ(moments, QStringList{fired.front()});
  r.clear();
  // Back to the count taken before the trial: the added scene is gone and the others remain.
  EXPECT_EQ(sw.sceneList().scenes().size(), scenes);
  EXPECT_FALSE(Navigation::of(sw).isEditing());
  EXPECT_EQ(removed, moments);
  EXPECT_FALSE(QFileInfo::exists(trial));
  EXPECT_FALSE(r.current());
  EXPECT_FALSE(r.package());
  EXPECT_TRUE(r.triedScenes().empty());
}

// Three accounts in turn, each with its own centre. The checks for no review requests look at the
// service's whole record, so each later one also covers the steps before it.
TEST_F(ReviewCenterTest, AccessAndLinks) {
  const QString submission = sendDraft();
  // Signed out: no dialog, the sign-in text.
  makeAccount();
  ReviewCenter& r = center();
  r.openLink(QUrl("pellavo://review/" + submission));
  EXPECT_TRUE(asked.isEmpty());
  // Even without the question the link leads to a failure text, which may arrive after openLink()
  // has returned.
  ASSERT_TRUE(waitUntil([&] { return !failedText().isEmpty(); }));
  EXPECT_EQ(failedText(), "İnceleme için önce Pellavo hesabınla giriş yap.");

  // Not a reviewer: no dialog, refused before any request.
  signInAs("Deniz", "user");
  ReviewCenter& plain = center();
  // Opening and listing are refused with different texts, so both are tried.
  finish(plain.open(submission));
  EXPECT_EQ(failedText(), "İnceleme yalnız Pellavo ekibine açık. Bu hesabın inceleme yetkisi yok.");
  finish(plain.loadQueue());
  EXPECT_EQ(failedText(), "İnceleme yalnız Pellavo ekibine açık.");
  EXPECT_EQ(reviewRequests(), 0);

  signInAs("Ece", "reviewer");
  ReviewCenter& staff = center();
  struct Case {
    const char* name;
    QString url;
  };
  // Each address breaks one rule. The 35 and 37 characters lie just either side of the right
  // length, and the last case ends in a valid id, which shows that the whole path has to be the id
  // and not only its final segment.
  const std::vector<Case> bad = {
      {"no path", "pellavo://review"},
      {"upper case", "pellavo://review/" + submission.toUpper()},
      {"35 characters", "pellavo://review/" + submission.left(35)},
      {"37 characters", "pellavo://review/" + submission + "a"},
      {"another segment first", "pellavo://review/../" + submission},
  };
  for (const Case& c : bad) {
    // All the cases give the same text, so from the second on the text alone could be left over
    // from the one before. The request number going up by one shows that each link was handled,
    // and that the window is asked for to show the failure.
    const auto before = staff.windowRequest();
    staff.openLink(QUrl(c.url));
    EXPECT_EQ(staff.windowRequest(), before + 1) << c.name;
    EXPECT_EQ(failedText(), "Adres geçersiz: gönderim kimliği yok.") << c.name;
  }
  EXPECT_TRUE(asked.isEmpty());
  EXPECT_EQ(reviewRequests(), 0);

  // Declined: nothing changes and the window is not asked for.
  confirm = false;
  const auto before = staff.windowRequest();
  staff.openLink(QUrl("pellavo://review/" + submission));
  // The address is good this time, so the question is asked once and its answer alone stops the
  // open.
  EXPECT_EQ(asked.size(), 1);
  EXPECT_EQ(staff.windowRequest(), before);
  EXPECT_EQ(reviewRequests(), 0);
}

// The archive is changed after it was sent, so what is downloaded no longer has the digest the
// submission states.
TEST_F(ReviewCenterTest, APackageNotMatchingItsDigestIsNotInstalled) {
  const QString submission = sendDraft();
  signInAs("Ece", "reviewer");
  ReviewCenter& r = center();
  for (const QString& id : service.order()) {
    auto& archive = service.listing(id)->submission->archive;
    // XOR with a value other than zero always changes the byte, and the length stays the same, so
    // a comparison of sizes would not notice it.
    archive[archive.size() - 1] = char(archive.back() ^ 0x5a);
  }
  finish(r.open(submission));
  EXPECT_FALSE(failedText().isEmpty());
  // This general text would hide the cause; the reviewer has to get the particular one.
  EXPECT_NE(failedText(), "Gönderim açılamadı.");
  EXPECT_FALSE(r.package());
  // The details were read before the download failed, so the submission stays shown while the
  // package does not.
  EXPECT_EQ(r.current()->id, submission);
  EXPECT_FALSE(QFileInfo::exists(root() + "/review/" + submission));
}

TEST_F(ReviewCenterTest, ClearingDuringTheDownloadDropsThatOpen) {
  const QString submission = sendDraft();
  signInAs("Ece", "reviewer");
  ReviewCenter& r = center();
  service.holdPath = "/v1/review/submissions/" + submission.toUtf8() + "/package";
  auto opening = r.open(submission);
  // One held request means the details have been answered and the download is under way. Clearing
  // any earlier would test a different point.
  ASSERT_TRUE(waitUntil([&] { return service.held() == 1; }));
  r.clear();
  // The hold is lifted before the release, so that no further request is caught by it.
  service.holdPath.clear();
  service.release();
  // The coroutine still runs to its end. clear() has made its open an outdated one, so it must
  // leave neither a package nor a folder behind.
  finish(std::move(opening));
  EXPECT_FALSE(r.package());
  EXPECT_FALSE(r.current());
  EXPECT_FALSE(QFileInfo::exists(root() + "/review/" + submission));
}

TEST_F(ReviewCenterTest, ClearingDeletesOnlyInsideTheReviewArea) {
  const QString submission = sendDraft();
  signInAs("Ece", "reviewer");
  ReviewCenter& r = center();
  finish(r.open(submission));
  ASSERT_TRUE(r.package()) << failedText().toStdString();
  // The trial folder swapped for a link to a folder outside: clearing must
  // not follow it.
  const QString outside = work.path() + "/outside";
  write(outside + "/keep.txt", "x");
  const QString trial = r.package()->dir;
  // The real folder has to go first, because a link cannot be made under a name that is taken.
  ASSERT_TRUE(QDir(trial).removeRecursively());
  ASSERT_TRUE(QFile::link(outside, trial));
  r.clear();
  // The file outside is the proof: a recursive delete that followed the link would have taken it
  // along.
  EXPECT_TRUE(QFileInfo::exists(outside + "/keep.txt"));
  EXPECT_FALSE(r.package());
}

// The base record leaves out the six optional members, apart from the `detail` of its check, and
// carries an unknown check level, so reading it as sent already covers both. The cases then change
// one thing each.
TEST(ReviewRecords, ReadStrictlyAndWhole) {
  const QJsonObject base{{"id", "0f8e2c4a-1b3d-4e5f-8a9b-0c1d2e3f4a5b"}, {"itemId", "i1"}, {"itemSlug", "neon"},
                         {"itemStatus", "pending"}, {"version", "1.0.0"}, {"kind", "scene"}, {"title", "Neon"},
                         {"summary", ""}, {"tags", QJsonArray{"a", "b"}}, {"features", QJsonArray{}},
                         {"contents", QJsonArray{QJsonObject{{"type", "scene"}, {"path", "scenes/a.json"}, {"title", "A"}}}},
                         {"cover", "https://x/c.png"}, {"sha256", QString(64, 'a')}, {"bytes", 1500},
                         {"releaseNotes", ""}, {"checks", QJsonArray{QJsonObject{{"id", "c"}, {"level", "odd"}, {"title", "T"}}}},
                         {"status", "approved"}, {"auto", true}, {"submittedAt", "2026-12-29T10:00:00Z"}};
  const auto list = [](QJsonArray items) {
    return QJsonDocument(QJsonObject{{"submissions", items}}).toJson(QJsonDocument::Compact);
  };
  struct Case {
    const char* name;
    std::function<void(QJsonObject&)> change;
    bool reads;
  };
  const std::vector<Case> cases = {
      {"as sent", [](QJsonObject&) {}, true},
      {"optional ones null",
       [](QJsonObject& o) {
         // A null counts the same as a missing key for optional members.
         for (const char* k : {"liveVersion", "video", "reviewReason", "developer", "reviewer", "queue"}) o[k] = QJsonValue();
       },
       true},
      {"developer without e-mail and trust", [](QJsonObject& o) { o["developer"] = QJsonObject{{"id", "u"}, {"name", ""}}; }, true},
      {"a key added later", [](QJsonObject& o) { o["later"] = 1; }, true},
      {"developer without name", [](QJsonObject& o) { o["developer"] = QJsonObject{{"id", "u"}}; }, false},
      {"no tags", [](QJsonObject& o) { o.remove("tags"); }, false},
      {"a bad check", [](QJsonObject& o) { o["checks"] = QJsonArray{QJsonObject{{"id", "c"}}}; }, false},
      {"bytes not whole", [](QJsonObject& o) { o["bytes"] = 1.5; }, false},
      {"underscored keys",
       [](QJsonObject& o) {
         // take() removes the old key as it hands over the value, so the required `itemId` is
         // missing, while the new name is just an unknown key.
         o["item_id"] = o.take("itemId");
       },
       false},
      {"optional of another kind", [](QJsonObject& o) { o["queue"] = "3"; }, false},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so no change carries over into the next.
    QJsonObject changed = base;
    c.change(changed);
    // One bad submission fails the whole list, the good one beside it too.
    const auto read = ReviewCenter::readList(list({base, changed}));
    EXPECT_EQ(read.has_value(), c.reads) << c.name;
    // The first of the two is the unchanged base, so these values hold for every case that reads,
    // whatever was done to the second.
    if (read) {
      EXPECT_EQ(read->size(), 2u) << c.name;
      EXPECT_EQ(read->front().bytes, 1500) << c.name;
      EXPECT_TRUE(read->front().automatic) << c.name;
    }
  }
  // No submissions is a valid reply and must not look like a failed one.
  EXPECT_EQ(ReviewCenter::readList(list({})), std::vector<ReviewCenter::Submission>{});
  // Tag order and submission time both count in equality.
  QJsonObject swapped = base;
  // The same two tags the other way round: the lists are compared in order, not as sets.
  swapped["tags"] = QJsonArray{"b", "a"};
  QJsonObject later = base;
  later["submittedAt"] = "2026-12-30T10:00:00Z";
  const auto a = ReviewCenter::readSubmission(base), b = ReviewCenter::readSubmission(swapped),
             t = ReviewCenter::readSubmission(later);
  ASSERT_TRUE(a && b && t);
  EXPECT_NE(*a, *b);
  EXPECT_NE(*a, *t);
  // Reading the same object twice gives equal records, so the differences above come from the
  // changed members.
  EXPECT_EQ(*a, *ReviewCenter::readSubmission(base));
  EXPECT_FALSE(ReviewCenter::readDetail(QJsonDocument(QJsonObject{{"submission", QJsonValue()}}).toJson()));
}

}  // namespace pellavo::test

namespace pellavo::test {

// The decision goes to the submission the service named: an id in its reply
// that is no submission id never becomes a path, and nothing is sent.
TEST_F(ReviewCenterTest, ADecisionForAnIdThatIsNoSubmissionIdSendsNothing) {
  const QString submission = sendDraft();
  signInAs("Ece", "reviewer");
  ReviewCenter& r = center();
  // The open is asked for with the real id, but the record that comes back, and so current(),
  // carries this text instead.
  service.rewriteSubmission = [](QJsonObject& s) { s["id"] = "../../store/items/x"; };
  finish(r.open(submission));
  // The strict reader takes any text as an id, so the submission opens. It is decide() that has to
  // refuse it.
  ASSERT_TRUE(r.current());
  EXPECT_FALSE(finish(r.decide(true, {}, {})));
  EXPECT_EQ(r.problem().value_or(QString()), "Karar kaydedilemedi.");
  // All the requests are looked through, for the decision route as well as for the path the text
  // would lead to if it were joined to an address.
  for (const auto& request : service.maker().requests()) {
    EXPECT_FALSE(request.path.endsWith("/decision")) << request.path.constData();
    EXPECT_FALSE(request.path.contains("/store/items/x")) << request.path.constData();
  }
  // The service's own record is the last proof that no decision arrived.
  EXPECT_EQ(service.listing(service.order().first())->submission->status, "waiting");
}

}  // namespace pellavo::test

namespace pellavo::test {

// A package past the archive reader's limit is refused as it downloads, with
// the same limit the reader has: nothing is written to the review area.
TEST_F(ReviewCenterTest, APackagePastTheArchiveLimitIsNotDownloaded) {
  const QString submission = sendDraft();
  signInAs("Ece", "reviewer");
  ReviewCenter& r = center();
  // One byte more than the reader allows, the smallest size that must be refused.
  service.listing(service.order().first())->submission->archive = QByteArray(KitArchive::kMaxArchiveBytes + 1, 'x');
  finish(r.open(submission));
  // The bytes are no archive either, so the text matters: it shows that the size stopped the
  // download before anything tried to unpack it.
  EXPECT_EQ(failedText(), localized("Sunucunun yanıtı çok büyük"));
  EXPECT_FALSE(r.package());
  EXPECT_FALSE(QFileInfo::exists(root() + "/review/" + submission));
}

}  // namespace pellavo::test
