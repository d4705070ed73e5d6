// Sending drafts to the stand-in: the upload's exact parts, the publication
// record, updates found locally or through the account's own items, the
// refusals and what each leaves behind; where a draft stands afterwards,
// taking a submission back and taking a listing off the store.

#include "store/tests/StoreFixture.h"

#include "kits/overlays/archive/KitArchive.h"
#include "test/support/LogCapture.h"
#include "kits/testing/KitKindsForTests.h"

#include <QRegularExpression>

namespace pellavo::test {

namespace {

using testing::StandInRequest;
using testing::StoreServiceStandIn;

class StorePublishTest : public StoreFixture {
 public:
  using StoreFixture::listTransition;
  using StoreFixture::service;
  // A draft of two transitions under the packages root's drafts.
  QString draft(const QString& title = "Neon", const QString& version = "1.0.0", const QByteArray& filler = {}) {
    std::map<QString, QByteArray> files{{"transitions/a.json", R"({"title":"A"})"},
                                        {"transitions/b.json", R"({"title":"B"})"}};
    // The filler goes into the folder but not into the item list below, so it makes the archive
    // larger without adding a third preview clip to the upload.
    if (!filler.isEmpty()) files["transitions/filler.json"] = filler;
    const QString made = package(title, files,
                                 {{"transition", "transitions/a.json", "Açılış"},
                                  {"transition", "transitions/b.json", "Alkış"}},
                                 version);
    const QString folder = root() + "/drafts/" + title.toLower();
    QDir().mkpath(root() + "/drafts");
    // The rename fails when the target folder exists, so a test that wants the same title twice
    // must remove the first draft before asking for the second.
    EXPECT_TRUE(QDir().rename(made, folder));
    return folder;
  }
  // Reads the manifest from disk at the time of the call. The result is a snapshot: after editing
  // a draft, call this again, or the store is handed the old contents.
  static KitLibrary::Package packageOf(const QString& folder) {
    const auto manifest = KitManifest::read(folder);
    EXPECT_TRUE(manifest);
    return {manifest.value_or(KitManifest{}), folder, {}};
  }
  StoreCenter& publisher() {
    if (!account) makeAccount();
    StoreCenter::Settings s;
    // Captures the raw account pointer, so the account made or found above must stay in place for
    // as long as this store is used.
    s.account = [a = account.get()]() -> AccountCenter& { return *a; };
    s.defaults = storeDefaults.get();
    s.clock = &storeClock;
    s.kits = &kits;
    s.promoVideo = [this](const QString&) { return promo; };
    // An empty result stands for a clip that could not be drawn. Otherwise the bytes carry the
    // item's path, so a test can tell which clip ended up in which part.
    s.itemVideo = [this](const KitManifest::Item& item, const QString&, const QString&) -> std::optional<QByteArray> {
      if (unrendered.contains(item.path)) return std::nullopt;
      return "CLIP:" + item.path.toUtf8();
    };
    store = std::make_unique<StoreCenter>(s);
    return *store;
  }
  bool publish(const QString& folder, const QString& notes = {}) {
    return finish(store->publishDraft(packageOf(folder), notes));
  }
  // Filters on the method and the exact path, so the syncs around a publication do not count. New
  // listings and updates both post to this path; what tells them apart is the "item" field in the
  // meta part.
  QList<StandInRequest> uploads() const {
    QList<StandInRequest> out;
    for (const StandInRequest& r : service.maker().requests())
      if (r.method == "POST" && r.path == "/v1/store/items") out << r;
    return out;
  }
  // Gives an empty list when nothing was uploaded or the form does not parse; the second case also
  // fails the test.
  QList<StoreServiceStandIn::FormPart> lastParts() const {
    const auto all = uploads();
    if (all.isEmpty()) return {};
    const auto parts = StoreServiceStandIn::readForm(all.last().body, all.last().header("Content-Type"));
    EXPECT_TRUE(parts);
    return parts.value_or(QList<StoreServiceStandIn::FormPart>{});
  }
  // Relies on the meta part coming first in the form, an order the new listing test checks.
  QJsonObject lastMeta() const {
    const auto parts = lastParts();
    return parts.isEmpty() ? QJsonObject{} : QJsonDocument::fromJson(parts.front().bytes).object();
  }
  // Reads the file in the draft's folder rather than the store's published() map, so a match
  // between the two shows that the record really reached the disk.
  std::optional<StoreCenter::Published> record(const QString& folder) const {
    QFile f(folder + "/.store.json");
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return store::readPublishedFile(f.readAll());
  }
  // Needs a signed-in account, so call it after signIn().
  QString userId() const { return account->signedInUser().value().id; }

  std::optional<QByteArray> promo = QByteArray("PROMO");
  QSet<QString> unrendered;
};

}  // namespace

TEST_F(StorePublishTest, NewListingSendsExactPartsAndKeepsTheRecord) {
  // The archive is made to end just short of a whole KB, so a rounded count
  // and a truncated one differ.
  // Only the filler's length changes between the two, so the archive grows by exactly that.
  QString folder = draft("Neon", "1.0.0", QByteArray(2000, 'x'));
  const qint64 first = KitArchive::pack(folder)->size();
  // The second draft has the same title and so the same folder, which has to be free before
  // draft() can move the new one there.
  QDir(folder).removeRecursively();
  // Picks the filler so that the archive size leaves 1000 when divided by 1024. If the first
  // archive left 300, 700 bytes are added; if it left 1010, 1014 are added, and 2024 leaves 1000
  // again. The inner + 1024 keeps the dividend from going negative, since % in C++ keeps the sign.
  folder = draft("Neon", "1.0.0", QByteArray(int(2000 + (1000 - first % 1024 + 1024) % 1024), 'x'));
  signIn();
  StoreCenter& s = publisher();
  QStringList submissions;
  // Must be set before publishing, because it collects the submission ids while the service
  // handles the upload.
  service.onSubmission = [&](const QString&, const QString& id) { submissions << id; };
  LogCapture log;
  ASSERT_TRUE(publish(folder)) << s.problems().value("draft:local.neon").toStdString();
  EXPECT_TRUE(s.busy().isEmpty());
  EXPECT_TRUE(s.problems().isEmpty());
  EXPECT_FALSE(s.needsTerms());

  ASSERT_EQ(uploads().size(), 1);
  const StandInRequest upload = uploads().front();
  const QByteArray type = upload.header("Content-Type");
  // The boundary is "pellavo-" followed by a UUID in upper-case hex. The capture takes in the
  // prefix too, because the body checks below need the whole boundary.
  static const QRegularExpression boundaryForm("^multipart/form-data; boundary=(pellavo-[0-9A-F]{8}-[0-9A-F]{4}-"
                                               "[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})$");
  const auto match = boundaryForm.match(QString::fromLatin1(type));
  ASSERT_TRUE(match.hasMatch()) << type.toStdString();
  const QByteArray boundary = match.captured(1).toLatin1();
  // The body opens with the first delimiter and ends with the closing one, so there is no text
  // before or after the parts.
  EXPECT_TRUE(upload.body.startsWith("--" + boundary + "\r\n"));
  EXPECT_TRUE(upload.body.endsWith("\r\n--" + boundary + "--\r\n"));

  const auto parts = lastParts();
  ASSERT_EQ(parts.size(), 5);
  // Packed again after the upload, when .store.json already lies in the folder. The byte
  // comparison below therefore also requires that packing the same draft twice gives the same
  // bytes and that the record stays out of the archive.
  const QByteArray archive = KitArchive::pack(folder).value();
  struct Expected {
    QByteArray name;
    std::optional<QByteArray> file;
    QByteArray type, bytes;
  };
  // Compared by index, so the order counts as well: meta, package, promotional video, then the
  // clips in manifest order. Meta is an empty object here because a new listing has no item id to
  // name and no notes were given.
  const std::vector<Expected> expected = {
      {"meta", std::nullopt, "application/json", "{}"},
      {"package", QByteArray("paket.zip"), "application/zip", archive},
      {"video", QByteArray("tanitim.mp4"), "video/mp4", "PROMO"},
      {"previewVideo:transitions/a.json", QByteArray("onizleme.mp4"), "video/mp4", "CLIP:transitions/a.json"},
      {"previewVideo:transitions/b.json", QByteArray("onizleme.mp4"), "video/mp4", "CLIP:transitions/b.json"},
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(parts[int(i)].name, expected[i].name);
    EXPECT_EQ(parts[int(i)].fileName, expected[i].file) << expected[i].name.toStdString();
    EXPECT_EQ(parts[int(i)].contentType, expected[i].type) << expected[i].name.toStdString();
    EXPECT_EQ(parts[int(i)].bytes, expected[i].bytes) << expected[i].name.toStdString();
  }

  const QString id = service.order().last();
  ASSERT_EQ(submissions.size(), 1);
  EXPECT_EQ(service.listing(id)->submission->status, "waiting");
  const auto kept = record(folder);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->item, id);
  EXPECT_EQ(kept->slug, "neon");
  EXPECT_EQ(kept->version, "1.0.0");
  EXPECT_EQ(kept->owner, userId());
  EXPECT_EQ(kept->digest, StoreCenter::listingDigest(*KitManifest::read(folder)));
  EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$").match(kept->at).hasMatch());
  EXPECT_EQ(s.published().at("local.neon"), *kept);
  // Guards the log check that follows. With 1000 bytes left over, an archive of 3048 bytes must be
  // logged as 2 KB, while rounding would give 3.
  ASSERT_EQ(archive.size() % 1024, 1000);
  EXPECT_TRUE(log.contains(QStringLiteral("[mağaza] gönderildi: Neon · 1.0.0 · %1 KB · waiting").arg(archive.size() / 1024)))
      << log.text().toStdString();
  EXPECT_FALSE(log.contains("(güncelleme)"));
  // The sync after it brought the account's own item with its review.
  const auto review = s.reviewState(packageOf(folder));
  ASSERT_TRUE(review);
  EXPECT_EQ(review->submission, submissions.front());
  // The draft counts as live as soon as its contents match what was sent, even though the
  // submission is still waiting for approval.
  EXPECT_TRUE(std::holds_alternative<store::draft::Live>(s.draftState(packageOf(folder))));
  // Not approved yet: the public list does not show it.
  for (const auto& item : s.items()) EXPECT_NE(item.id, id);
}

// Follows one draft through four publications that must all stay on a single listing: the first
// upload, an unchanged repeat, an edit with a local record, and an edit whose record is gone.
TEST_F(StorePublishTest, UpdatesRaiseTheVersionAndUnchangedDraftsSendNothing) {
  const QString folder = draft("Neon", "0.1.0");
  signIn();
  StoreCenter& s = publisher();
  ASSERT_TRUE(publish(folder));
  const QString id = service.order().last();

  // Unchanged: true, not a single request, the version as it was.
  const auto before = service.maker().requests().size();
  EXPECT_TRUE(publish(folder));
  EXPECT_EQ(service.maker().requests().size(), before);
  EXPECT_EQ(KitManifest::read(folder)->version, "0.1.0");

  // A changed item title: an update of the same listing, one patch up.
  KitManifest edited = *KitManifest::read(folder);
  edited.contents[0].title = "Kapanış";
  // Writes the edited manifest back to the folder. The draft then differs from the digest kept at
  // the last upload, which is what turns its state to Changed.
  ASSERT_TRUE(KitManifest::writeIntegrity(edited, folder, test::allKitKinds()).ok());
  EXPECT_TRUE(std::holds_alternative<store::draft::Changed>(s.draftState(packageOf(folder))));
  {
    LogCapture log;
    ASSERT_TRUE(publish(folder)) << s.problems().value("draft:local.neon").toStdString();
    EXPECT_EQ(lastMeta().value("item").toString(), id);
    EXPECT_EQ(KitManifest::read(folder)->version, "0.1.1");
    EXPECT_EQ(record(folder)->version, "0.1.1");
    EXPECT_TRUE(log.contains(" (güncelleme)")) << log.text().toStdString();
  }

  // No record here, but the account's own items name the draft: an update
  // from the later of the two versions.
  ASSERT_TRUE(QFile::remove(folder + "/.store.json"));
  // The service now has 0.2.5 while the draft is set back to 0.1.0 below. Raising the later one
  // gives 0.2.6; counting from the local version would give 0.1.1, lower than what is already
  // listed.
  service.listing(id)->item["version"] = "0.2.5";
  KitManifest older = *KitManifest::read(folder);
  older.version = "0.1.0";
  older.title = "Neon Gece";
  ASSERT_TRUE(KitManifest::writeIntegrity(older, folder, test::allKitKinds()).ok());
  {
    LogCapture log;
    ASSERT_TRUE(publish(folder)) << s.problems().value("draft:local.neon").toStdString();
    EXPECT_EQ(lastMeta().value("item").toString(), id);
    EXPECT_EQ(KitManifest::read(folder)->version, "0.2.6");
    EXPECT_TRUE(log.contains("[mağaza] gönderildi: Neon Gece · 0.2.6 · ")) << log.text().toStdString();
    EXPECT_TRUE(log.contains(" (güncelleme)"));
  }
  // None of the updates opened a second listing, not even the one sent without a local record.
  EXPECT_EQ(service.order().size(), 1);
}

TEST_F(StorePublishTest, NotesAreTrimmedAndCut) {
  struct Case {
    const char* name;
    QString notes;
    std::optional<QString> sent;
  };
  // Letters written with a combining accent: the cut counts what the reader sees.
  const QString accented = QString("e\u0301").repeated(1500);
  // Blank notes leave the key out of meta altogether. In the long case each letter is two UTF-16
  // units, so 1500 letters are 3000 units and the kept 1000 letters are 2000. A cut at 1000 units
  // would leave just 500 letters.
  const std::vector<Case> cases = {
      {"blank", " \n\t \r\n ", std::nullopt},
      {"plain", "  İlk sürüm\n", QString("İlk sürüm")},
      {"long", accented, QString("e\u0301").repeated(1000)},
  };
  signIn();
  StoreCenter& s = publisher();
  for (const Case& c : cases) {
    // A draft of its own for each case makes every upload a new listing, which is why meta must
    // not name an item.
    const QString folder = draft(QString("Not") + c.name);
    ASSERT_TRUE(publish(folder, c.notes)) << c.name;
    const QJsonObject meta = lastMeta();
    EXPECT_FALSE(meta.contains("item")) << c.name;
    EXPECT_EQ(meta.contains("notes"), c.sent.has_value()) << c.name;
    EXPECT_EQ(meta.value("notes").toString(), c.sent.value_or(QString())) << c.name;
  }
  (void)s;
}

TEST_F(StorePublishTest, NoPromotionalVideoLeavesOutItsPart) {
  const QString folder = draft();
  signIn();
  publisher();
  // Works after publisher() because the callback looks at promo when the upload is put together. A
  // missing promotional video is no refusal, unlike a missing item clip.
  promo.reset();
  ASSERT_TRUE(publish(folder));
  QList<QByteArray> names;
  for (const auto& p : lastParts()) names << p.name;
  EXPECT_EQ(names, (QList<QByteArray>{"meta", "package", "previewVideo:transitions/a.json",
                                      "previewVideo:transitions/b.json"}));
}

TEST_F(StorePublishTest, RefusalsLeaveTheirTextAndTheDraftAsItWas) {
  struct Case {
    const char* name;
    std::function<void(StorePublishTest&, const QString& folder)> arrange;
    QString problem;
    bool uploaded;  // a POST reached the service
    bool terms;
  };
  const std::vector<Case> cases = {
      {"missing clip", [](StorePublishTest& t, const QString&) { t.unrendered.insert("transitions/b.json"); },
       "\"Alkış\" için önizleme videosu çizilemedi. Öğeyi önizleyip yeniden kaydet.", false, false},
      {"another account's listing",
       [](StorePublishTest& t, const QString& folder) {
         // The record claims the signed-in user as owner but points to a listing of someone else.
         // The store takes the draft for an update and sends it, so the refusal comes from the
         // service.
         const QString theirs = t.listTransition("Baskasi");
         StoreFixture::write(folder + "/.store.json",
                             store::writePublished({theirs, "baskasi", "1.0.0", "eski", t.userId(), ""}));
       },
       "Hesabının bunu yapmaya izni yok.", true, false},
      {"unreadable manifest",
       [](StorePublishTest&, const QString& folder) { StoreFixture::write(folder + "/manifest.json", "{"); },
       "Taslağın manifesti okunamadı.", false, false},
      // Last: the flag is the store's, and stays raised through later failures.
      {"terms", [](StorePublishTest& t, const QString&) { t.service.termsAccepted = false; },
       "Yayımlamadan önce mağaza koşullarını kabul etmelisin.", true, true},
  };
  signIn();
  StoreCenter& s = publisher();
  for (const Case& c : cases) {
    const QString folder = draft(QString("Ret") + QString(c.name).remove(' ').remove('\''));
    // Both settings outlive a case, so they are put back before the next one is arranged.
    service.termsAccepted = true;
    unrendered.clear();
    // Taken before arrange(), because one case destroys the manifest. publishDraft is then handed
    // a good package and has to notice the broken file on disk by itself.
    const auto listed = packageOf(folder);
    c.arrange(*this, folder);
    const QString key = StoreCenter::draftKey(listed.manifest.id);
    // Uploads add up over the cases, so each one is judged by the growth in their number.
    const auto sent = uploads().size();
    EXPECT_FALSE(finish(s.publishDraft(listed, {}))) << c.name;
    EXPECT_EQ(s.problems().value(key), c.problem) << c.name;
    EXPECT_FALSE(s.busy().contains(key)) << c.name;
    EXPECT_EQ(uploads().size() > sent, c.uploaded) << c.name;
    EXPECT_EQ(s.needsTerms(), c.terms) << c.name;
    // Only the case that arranged one has a record; no refusal writes one.
    EXPECT_EQ(QFileInfo::exists(folder + "/.store.json"), QString(c.name).startsWith("another")) << c.name;
  }
  // The terms accepted, the next upload of any draft lowers the flag.
  service.termsAccepted = false;
  EXPECT_FALSE(publish(draft("Kosul")));
  EXPECT_TRUE(s.needsTerms());
  service.termsAccepted = true;
  EXPECT_TRUE(publish(draft("Kosul2")));
  EXPECT_FALSE(s.needsTerms());
}

TEST_F(StorePublishTest, BusyAndSignedOutAreRefusedBeforeAnything) {
  const QString folder = draft();
  StoreCenter& s = publisher();
  // Signed out: the text, not busy, no request.
  EXPECT_FALSE(publish(folder));
  EXPECT_EQ(s.problems().value("draft:local.neon"), "Yayımlamak için önce hesabınla giriş yap.");
  EXPECT_TRUE(s.busy().isEmpty());
  EXPECT_EQ(service.maker().requests().size(), 0);

  signIn();
  // Publishing asks for the account's own items before it uploads, so holding this reply stops the
  // first call midway with the draft marked busy.
  service.holdPath = "/v1/store/mine";
  auto running = s.publishDraft(packageOf(folder), {});
  ASSERT_TRUE(waitUntil([&] { return service.held() == 1; }));
  EXPECT_TRUE(s.busy().contains("draft:local.neon"));
  // The signed-out text from the earlier attempt is gone as soon as a new attempt gets under way,
  // not when it ends.
  EXPECT_TRUE(s.problems().isEmpty());
  // The second call for the same draft: false at once, nothing changed.
  EXPECT_FALSE(finish(s.publishDraft(packageOf(folder), {})));
  EXPECT_TRUE(s.busy().contains("draft:local.neon"));
  EXPECT_TRUE(s.problems().isEmpty());
  // Cleared before the release, so that later requests to the same path are not held again.
  service.holdPath.clear();
  service.release();
  EXPECT_TRUE(finish(std::move(running)));
  EXPECT_TRUE(s.busy().isEmpty());
  EXPECT_EQ(uploads().size(), 1);
}

TEST_F(StorePublishTest, WithdrawalAndUnpublishing) {
  const QString folder = draft();
  const QString other = draft("Diger");
  signIn();
  StoreCenter& s = publisher();
  ASSERT_TRUE(publish(folder));
  ASSERT_TRUE(publish(other));
  const QString id = s.published().at("local.neon").item;
  const QString otherId = s.published().at("local.diger").item;

  // Withdrawn: the sync after it shows the state.
  const auto review = s.reviewState(packageOf(folder));
  ASSERT_TRUE(review);
  finish(s.withdrawSubmission(review->submission));
  EXPECT_EQ(s.reviewState(packageOf(folder))->status, "withdrawn");
  // Refused (no longer waiting): nothing shown, the state stays.
  finish(s.withdrawSubmission(review->submission));
  EXPECT_EQ(s.reviewState(packageOf(folder))->status, "withdrawn");
  EXPECT_TRUE(s.problems().isEmpty());

  // Someone else's listing is not ours to take off: no request.
  const auto before = service.maker().requests().size();
  // Carries the id of a listing that really is the account's, so the mine flag alone is what stops
  // the request.
  StoreCenter::Item foreign;
  foreign.id = id;
  foreign.mine = false;
  finish(s.unpublish(foreign));
  EXPECT_EQ(service.maker().requests().size(), before);

  StoreCenter::Item mine = s.mineBySource().value("local.neon");
  ASSERT_TRUE(mine.mine);
  LogCapture log;
  finish(s.unpublish(mine));
  EXPECT_TRUE(s.problems().isEmpty());
  EXPECT_TRUE(s.busy().isEmpty());
  EXPECT_EQ(s.published().count("local.neon"), 0u);
  EXPECT_FALSE(QFileInfo::exists(folder + "/.store.json"));
  // The other draft's link stays.
  EXPECT_EQ(s.published().at("local.diger").item, otherId);
  EXPECT_TRUE(QFileInfo::exists(other + "/.store.json"));
  EXPECT_TRUE(log.contains("[mağaza] yayından kaldırıldı: Neon"));
  EXPECT_EQ(service.listing(id), nullptr);

  // A refused DELETE: its text, the record kept.
  StoreCenter::Item gone = s.mineBySource().value("local.diger");
  // The local copy was taken first and still looks like the account's own, while the service now
  // names another creator. With mine set, the request goes out and the service refuses it. The
  // text is kept under the listing's id, not under the draft's key.
  service.listing(otherId)->item["creator"] = QJsonObject{{"id", "baska"}, {"name", "Başka"}};
  gone.mine = true;
  finish(s.unpublish(gone));
  EXPECT_EQ(s.problems().value(otherId), "Hesabının bunu yapmaya izni yok.");
  EXPECT_TRUE(s.busy().isEmpty());
  EXPECT_EQ(s.published().count("local.diger"), 1u);
}

TEST_F(StorePublishTest, RatingsLoadAndSave) {
  const QString id = listTransition("Neon");
  const QString other = listTransition("Diger");
  signIn();
  StoreCenter& s = publisher();
  // Fills items(), where the saved rating is looked up at the end.
  finish(s.sync());
  const StoreCenter::Item item = listed(id);

  // Not acquired yet: the summary says so and a save is refused with the service's text.
  finish(s.loadReviews(item));
  ASSERT_EQ(s.reviews().count(id), 1u);
  EXPECT_FALSE(s.reviews().at(id).canRate);
  // saveReview answers with nothing on success and with the text to show on a refusal.
  EXPECT_EQ(finish(s.saveReview(item, 5, "Güzel", "")), QString("Puanlamak için önce paketi edinmelisin."));
  EXPECT_EQ(s.reviews().at(id).count, 0);

  service.acquire(token, id);
  struct Case {
    const char* name;
    int64_t stars;
    QString title, body;
    std::optional<QString> answer;
    int64_t count;  // in the summary kept afterwards
  };
  // The second save replaces the first one by the same account, so the count stays at 1. Zero
  // stars are sent as given, and the range is refused by the service.
  const std::vector<Case> cases = {
      {"saved", 4, "Güzel", "Geçişler akıcı.", std::nullopt, 1},
      {"empty texts sent as they are", 5, "", "", std::nullopt, 1},
      {"out of range", 0, "", "", QString("Puan 1 ile 5 arasında olmalı."), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(finish(s.saveReview(item, c.stars, c.title, c.body)), c.answer) << c.name;
    EXPECT_EQ(s.reviews().at(id).count, c.count) << c.name;
    // The PUT is still the last request after a save, so the summary kept in reviews() came from
    // its own reply and not from a further load.
    const StandInRequest& sent = service.maker().requests().last();
    EXPECT_EQ(sent.method, "PUT") << c.name;
    const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
    // Exactly rating, title and body, with empty texts sent as empty strings and not left out.
    EXPECT_EQ(body.size(), 3) << c.name;
    EXPECT_EQ(body.value("rating").toInteger(), c.stars) << c.name;
    EXPECT_EQ(body.value("title").toString(), c.title) << c.name;
    EXPECT_TRUE(body.value("body").isString()) << c.name;
  }
  // The list's rating follows the saved summary; only the first element with the id.
  const auto shown = std::find_if(s.items().begin(), s.items().end(), [&](const auto& i) { return i.id == id; });
  ASSERT_NE(shown, s.items().end());
  ASSERT_TRUE(shown->rating);
  EXPECT_EQ(shown->rating->count, 1);
  // The 5 took the place of the 4, and the refused 0 left no trace; averaging both saves would
  // show 4.5.
  EXPECT_DOUBLE_EQ(shown->rating->average, 5);

  // Saved on the service but the summary does not read: done, nothing kept.
  service.acquire(token, other);
  // The status is a success but the average is a string. The save therefore reports no error,
  // while no summary is stored for the item.
  service.reviewReplies.insert(other, {200, R"({"average":"x"})"});
  EXPECT_EQ(finish(s.saveReview(listed(other), 3, "", "")), std::nullopt);
  EXPECT_EQ(s.reviews().count(other), 0u);
  // A failed load keeps what was there.
  StoreCenter::Item gone = item;
  gone.id = "yok";
  finish(s.loadReviews(gone));
  EXPECT_EQ(s.reviews().count("yok"), 0u);
}

}  // namespace pellavo::test
