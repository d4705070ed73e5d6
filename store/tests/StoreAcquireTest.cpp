// Getting a kit from the stand-in: the claim, the download, the digest check,
// the install under store/, the items reaching the studio, updates, and each
// way it can fail, with what stays in place.

#include "store/tests/StoreFixture.h"

#include "kits/library/KitKind.h"
#include "kits/overlays/archive/KitArchive.h"
#include "support/HexDigest.h"
#include "test/support/LogCapture.h"
#include "kits/testing/KitKindsForTests.h"

#include <QDirIterator>

namespace pellavo::test {

namespace {

class StoreAcquireTest : public StoreFixture {
 protected:
  // The files under the packages root, relative, hidden ones included.
  QStringList rootFiles() const {
    QStringList out;
    // QDir::Hidden matters here: staging folders begin with a dot (".kurulum-"), and without the
    // flag the iterator would neither list nor enter them, so leftovers would go unnoticed.
    QDirIterator it(root(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(root()).relativeFilePath(it.next());
    // QDirIterator promises no order, so the list is sorted to read the same on each run.
    out.sort();
    return out;
  }
};

}  // namespace

TEST_F(StoreAcquireTest, AcquiringInstallsTheKitAndAddsItsItems) {
  const QString id = listTransition("Neon");
  signIn();
  Switcher& sw = start();
  StoreCenter& s = makeStore();
  // Attached before the acquisition, since the items have to travel on to the ports that are
  // checked below.
  s.attach(sw);
  finish(s.sync());
  LogCapture log;
  // Taken after the sync, so that a rise in the counter comes from the acquisition and not from
  // the refresh before it.
  const int before = revisions;
  finish(s.acquireItem(listed(id)));
  EXPECT_TRUE(s.problems().isEmpty()) << s.problems().value(id).toStdString();
  EXPECT_TRUE(s.busy().isEmpty());
  ASSERT_EQ(s.installed().count(id), 1u);
  EXPECT_EQ(s.installed().at(id).dir, storeFolder(id));
  EXPECT_EQ(s.installed().at(id).manifest.id, "store." + id);
  ASSERT_EQ(ports["transition"].installs.size(), 1u);
  EXPECT_EQ(ports["transition"].installs[0].origin.package, "store." + id);
  // The stand-in is not the built-in service: the account is transient and nothing is saved.
  EXPECT_TRUE(account->transient());
  EXPECT_EQ(ports["transition"].saves, std::vector<bool>{false});
  EXPECT_GT(revisions, before);
  // The log line is expected to give whole kilobytes. The integer division rounds down, so an
  // archive of 1500 bytes would read as 1 KB.
  const qint64 size = service.listing(id)->archive.size();
  EXPECT_TRUE(log.contains(QStringLiteral("[mağaza] kuruldu: Neon · 1.0.0 · %1 KB").arg(size / 1024)));
  EXPECT_EQ(s.library().front().id, id);
  EXPECT_TRUE(s.items().front().owned);  // replaced in place with the service's answer
  EXPECT_EQ(service.acquisitionsOf(token), QStringList{id});
  // The claim carries "{}" and the bearer.
  for (const auto& r : service.maker().requests())
    if (r.path.endsWith("/acquire")) {
      EXPECT_EQ(r.body, "{}");
      EXPECT_EQ(r.header("Authorization"), "Bearer " + token.toUtf8());
    }
}

TEST_F(StoreAcquireTest, RefusalsLeaveTheirTextAndNoInstall) {
  const QString free = listTransition("Bedava");
  const QString paid = listTransition("Ucretli", 4900);
  const QString refused = listTransition("Reddedilen");
  service.acquireReplies.insert(refused, {409, R"({"error":{"code":"conflict","message":"Bu paket artık satışta değil."}})"});
  // A code the studio has no sentence of its own for keeps the service's.
  const QString unknown = listTransition("Bilinmeyen");
  service.acquireReplies.insert(unknown, {409, R"({"error":{"code":"sold_out","message":"Tükendi."}})"});
  const QString unreadable = listTransition("Bozuk");
  // A success status is not enough: this body holds an acquisition with nothing but an id, and the
  // claim must end as a failed install.
  service.acquireReplies.insert(unreadable, {200, R"({"acquisition":{"id":"x"}})"});

  // Signed out: the text, no busy, no request.
  StoreCenter& s = makeStore();
  finish(s.acquireItem(listed(free)));
  EXPECT_EQ(s.problems().value(free), "Edinmek için önce yukarıdan hesabınla giriş yap.");
  EXPECT_TRUE(s.busy().isEmpty());
  // Checked before signIn(), because signing in sends requests of its own and the total would no
  // longer be zero.
  EXPECT_EQ(service.maker().requests().size(), 0);

  signIn();
  // A refusal the service names by a known code is told in the studio's own
  // words, whatever language the service wrote its message in; that message
  // stays in the log.
  struct Case {
    QString id;
    QString text;
    // Matched as a part of the log, while text must equal the shown problem exactly.
    QString log;
  };
  const Case cases[] = {
      {paid, "Bu paketi edinmek için önce satın alman gerekiyor.",
       "[mağaza] hizmet reddetti: payment_required · Bu paketi önce satın almalısın."},
      {refused, "Bu arada durum değişti; bu artık yapılamıyor.", "conflict · Bu paket artık satışta değil."},
      {unknown, "Tükendi.", "sold_out · Tükendi."},
      {unreadable, "Paket kurulamadı.", "[mağaza] kurulamadı"},
  };
  for (const Case& c : cases) {
    // A new capture per case, so a line logged by an earlier refusal cannot satisfy this one.
    LogCapture log;
    finish(s.acquireItem(listed(c.id)));
    EXPECT_EQ(s.problems().value(c.id), c.text);
    EXPECT_TRUE(log.contains(c.log)) << c.text.toStdString();
    EXPECT_EQ(s.installed().count(c.id), 0u);
    EXPECT_TRUE(s.busy().isEmpty());
  }
  // Holds both when store/ was never made and when it was made but left empty; an entry left
  // inside it fails the test.
  EXPECT_FALSE(QDir(root() + "/store").exists() && !QDir(root() + "/store").isEmpty());
  // A new attempt clears the old text first; success leaves none.
  service.purchase(token, paid);
  // This listing still carries the payment text from the first case, so the check below shows that
  // a success removes it.
  finish(s.acquireItem(listed(paid)));
  EXPECT_FALSE(s.problems().contains(paid));
  EXPECT_EQ(s.installed().count(paid), 1u);
}

TEST_F(StoreAcquireTest, ASecondAcquisitionWhileOneRunsChangesNothing) {
  const QString id = listTransition("Neon");
  signIn();
  StoreCenter& s = makeStore();
  service.holdPath = "/v1/store/items/" + id.toUtf8() + "/acquire";
  auto first = s.acquireItem(listed(id));
  ASSERT_TRUE(waitUntil([&] { return service.held() == 1; }));
  EXPECT_TRUE(s.busy().contains(id));
  // This returns while the first claim is still held, so the second call neither waits for the
  // first nor sends a claim of its own.
  finish(s.acquireItem(listed(id)));
  EXPECT_EQ(service.held(), 1);
  // Counted before holdPath is cleared, since the path to count is read from it.
  EXPECT_EQ(requestsTo(service.holdPath), 1);
  service.holdPath.clear();
  service.release();
  // The released reply still has to pass through the download and the install; the listing leaves
  // busy() when that ends.
  ASSERT_TRUE(waitUntil([&] { return s.busy().isEmpty(); }));
  EXPECT_EQ(s.installed().count(id), 1u);
}

TEST_F(StoreAcquireTest, ATamperedArchiveIsRefusedAndTheOlderVersionStays) {
  const QString id = listTransition("Neon");
  signIn();
  StoreCenter& s = makeStore();
  finish(s.acquireItem(listed(id)));
  ASSERT_EQ(s.installed().count(id), 1u);
  // A copy, not a reference: the later acquisition may touch the record, and the comparison needs
  // the manifest as it was.
  const KitManifest older = s.installed().at(id).manifest;

  ASSERT_TRUE(service.updatePackage(id, package("Neon", {{"transitions/neon.json", R"({"title":"T2"})"}},
                                                {{"transition", "transitions/neon.json", "Neon"}}, "1.1.0"),
                                    "1.1.0"));
  // Switched on only after 1.0.0 is installed, so the first acquisition succeeds and there is an
  // older version to keep.
  service.tamper = true;
  LogCapture log;
  finish(s.acquireItem(listed(id)));
  const QString text = "İnen paket mağazadakiyle aynı değil; kurulmadı.";
  EXPECT_EQ(s.problems().value(id), text);
  EXPECT_TRUE(log.contains("[mağaza] kurulamadı: " + text));
  EXPECT_EQ(s.installed().at(id).manifest, older);
  // The line above checks the record in memory; this one reads the manifest from disk again, so a
  // folder replaced behind an unchanged record would be caught.
  EXPECT_EQ(KitManifest::read(storeFolder(id))->version, "1.0.0");
  // A refused download must not leave its staging folder behind either.
  for (const QString& f : rootFiles()) EXPECT_FALSE(f.contains(".kurulum-")) << f.toStdString();
}

TEST_F(StoreAcquireTest, AnArchiveNamingAPathOutsideItsFolderWritesNothingOutsideStore) {
  const QString id = listTransition("Neon");
  // A hand-made archive whose one member climbs out, served with its own digest.
  QByteArray evil;
  {
    const QByteArray name = "../evil.json", data = "{}";
    // The checksum is the right one for the data, so a mismatch there cannot be what stops the
    // install.
    const uint32_t crc = KitArchive::crc32(data);
    // Zip numbers are little-endian: 0x04034b50 is written as the bytes 50 4b 03 04. le32 builds
    // on this by writing the low half first.
    auto le16 = [](QByteArray& b, uint16_t v) { b.append(char(v & 0xff)).append(char(v >> 8)); };
    auto le32 = [&](QByteArray& b, uint32_t v) { le16(b, uint16_t(v & 0xffff)); le16(b, uint16_t(v >> 16)); };
    QByteArray local;
    // The local header. Method 0 means stored, so both sizes below are the plain 2 bytes of data.
    // With 30 fixed bytes, a name of 12 and the data, local comes to 44 bytes.
    le32(local, 0x04034b50); le16(local, 20); le16(local, 0); le16(local, 0); le16(local, 0); le16(local, 0);
    le32(local, crc); le32(local, uint32_t(data.size())); le32(local, uint32_t(data.size()));
    le16(local, uint16_t(name.size())); le16(local, 0);
    local += name + data;
    QByteArray central;
    // The central directory entry repeats the checksum, sizes and name. Its last field is the
    // offset of the local header, 0 because that header opens the archive. Here it takes 46 + 12 =
    // 58 bytes.
    le32(central, 0x02014b50); le16(central, 20); le16(central, 20); le16(central, 0); le16(central, 0); le16(central, 0);
    le16(central, 0); le32(central, crc); le32(central, uint32_t(data.size())); le32(central, uint32_t(data.size()));
    le16(central, uint16_t(name.size())); le16(central, 0); le16(central, 0); le16(central, 0); le16(central, 0);
    le32(central, 0); le32(central, 0);
    central += name;
    QByteArray end;
    // The end record counts one entry and places the directory right after the local part: size
    // 58, offset 44. These must agree with the real lengths, or a reader would not find the entry.
    le32(end, 0x06054b50); le16(end, 0); le16(end, 0); le16(end, 1); le16(end, 1);
    le32(end, uint32_t(central.size())); le32(end, uint32_t(local.size())); le16(end, 0);
    evil = local + central + end;
  }
  service.listing(id)->archive = evil;
  // The listed digest is replaced along with the archive. With the old one the install would stop
  // at the digest comparison and the member's path would never be put to the test.
  service.listing(id)->item["sha256"] = hexDigest(sha256(evil));
  signIn();
  StoreCenter& s = makeStore();
  finish(s.acquireItem(listed(id)));
  EXPECT_FALSE(s.problems().value(id).isEmpty());
  EXPECT_EQ(s.installed().count(id), 0u);
  // Seen from store/<id>, "../evil.json" lands here; the next check covers a climb of one more
  // level, and the loop looks for the name in the whole root.
  EXPECT_FALSE(QFile::exists(root() + "/store/evil.json"));
  EXPECT_FALSE(QFile::exists(root() + "/evil.json"));
  for (const QString& f : rootFiles()) EXPECT_FALSE(f.contains("evil")) << f.toStdString();
}

TEST_F(StoreAcquireTest, APackageBeyondTheArchiveLimitIsCutOffAndNotInstalled) {
  const QString id = listTransition("Dev");
  signIn();
  StoreCenter& s = makeStore();
  // One byte over the limit, the smallest body that has to be cut off.
  testing::StandInReply huge{200, QByteArray(KitArchive::kMaxArchiveBytes + 1, 'x')};
  huge.contentType = "application/zip";
  service.packageReplies.insert(id, huge);
  LogCapture log;
  finish(s.acquireItem(listed(id)));
  EXPECT_EQ(s.problems().value(id), "Paket kurulamadı.");
  EXPECT_TRUE(log.contains("[mağaza] kurulamadı: "));
  EXPECT_EQ(s.installed().count(id), 0u);
  // Up to the limit a package is taken whole (here it is not a zip, which the install says).
  service.packageReplies.insert(id, {200, QByteArray(9 * 1024 * 1024, 'x')});
  // The 9 MiB of filler gets the same text as a tampered archive, not the general one above. That
  // difference shows the body was taken whole and compared with the digest.
  finish(s.acquireItem(listed(id)));
  EXPECT_EQ(s.problems().value(id), "İnen paket mağazadakiyle aynı değil; kurulmadı.");
}

TEST_F(StoreAcquireTest, AnUpdateReplacesChangedLibraryItemsButNeverAScene) {
  const std::map<QString, QByteArray> v1{{"moments/parla.json", R"({"title":"Parla"})"},
                                         {"scenes/sahne.json", R"({"layers":[]})"}};
  const std::vector<ItemSpec> items1{{"moment", "moments/parla.json", "Parla"}, {"scene", "scenes/sahne.json", "Sahne"}};
  const QString id = service.addPackage(package("Paket", v1, items1));
  signIn();
  Switcher& sw = start();
  StoreCenter& s = makeStore();
  s.attach(sw);
  finish(s.acquireItem(listed(id)));
  ASSERT_EQ(ports["moment"].installs.size(), 1u);
  ASSERT_EQ(sceneReads.size(), 1);
  // Right after an install, the listing and the installed record describe the same package, so no
  // update is offered.
  EXPECT_FALSE(s.hasUpdate(listed(id)));

  // Version two: the moment and the scene changed, a look is new.
  std::map<QString, QByteArray> v2{{"moments/parla.json", R"({"title":"Parla 2"})"},
                                   {"scenes/sahne.json", R"({"layers":[],"x":1})"},
                                   {"looks/sicak.json", R"({"title":"Sıcak"})"}};
  // Starting from the first list keeps the type and path of the moment and the scene, so version
  // two changes their contents without making them new items.
  std::vector<ItemSpec> items2 = items1;
  items2.push_back({"look", "looks/sicak.json", "Sıcak"});
  ASSERT_TRUE(service.updatePackage(id, package("Paket", v2, items2, "1.1.0"), "1.1.0"));
  EXPECT_TRUE(s.hasUpdate(listed(id)));
  finish(s.acquireItem(listed(id)));
  EXPECT_TRUE(s.problems().isEmpty()) << s.problems().value(id).toStdString();
  // The counts run over both acquisitions: moment 1 + 1 = 2, look 0 + 1 = 1, scene 1 + 0 = 1.
  EXPECT_EQ(ports["moment"].installs.size(), 2u);  // the changed moment again
  EXPECT_EQ(ports["look"].installs.size(), 1u);    // the new look
  EXPECT_EQ(sceneReads.size(), 1);                 // the changed scene kept as the user has it
  EXPECT_FALSE(s.hasUpdate(listed(id)));
}

TEST_F(StoreAcquireTest, TwoItemsFailingLeaveTheLaterText) {
  // StorePort refuses a document with a "bad" member, so both items fail, in manifest order: the
  // moment, then the look.
  const QString id = service.addPackage(package("Bozuk", {{"moments/a.json", R"({"bad":1})"}, {"looks/b.json", R"({"bad":1})"}},
                                                {{"moment", "moments/a.json", "A"}, {"look", "looks/b.json", "B"}}));
  signIn();
  Switcher& sw = start();
  StoreCenter& s = makeStore();
  s.attach(sw);
  finish(s.acquireItem(listed(id)));
  EXPECT_EQ(s.installed().count(id), 1u);  // the install stands
  // problems() holds one text per listing, so the look's text has replaced the moment's.
  EXPECT_EQ(s.problems().value(id), test::allKitKinds().find("look")->unreadable());
}

TEST_F(StoreAcquireTest, AnUpdateFollowsTheDigestWhenOneIsRecordedElseTheVersion) {
  StoreCenter& s = makeStore();
  // Builds an installed package straight on disk, without the service, so that the recorded digest
  // can be chosen or left out.
  const auto install = [&](const QString& listing, const QString& version, std::optional<QString> digest) {
    KitManifest m;
    m.id = "store." + listing;
    m.version = version;
    m.title = "P";
    m.contents = {{"moment", "moments/a.json", "A", {}, {}, {}, {}, {}}};
    m.origin = {"store", listing, digest};
    QDir().mkpath(storeFolder(listing) + "/moments");
    write(storeFolder(listing) + "/moments/a.json", "{}");
    // A fatal assertion returns from the lambda alone, not from the test, and it compiles only
    // because the lambda returns void.
    ASSERT_TRUE(KitManifest::writeIntegrity(m, storeFolder(listing), test::allKitKinds()).ok());
  };
  install("with-digest", "1.0.0", QString(64, 'a'));
  install("no-digest", "1.0.0", std::nullopt);
  // The folders were written behind the center's back; this reads them into installed(), which
  // hasUpdate depends on.
  s.rebuildInstalled();
  struct Case {
    const char* name;
    QString id, version, sha;
    bool update;
  };
  const Case cases[] = {
      {"not installed", "elsewhere", "2.0.0", QString(64, 'f'), false},
      {"same digest, other version", "with-digest", "2.0.0", QString(64, 'a'), false},
      {"other digest, same version", "with-digest", "1.0.0", QString(64, 'b'), true},
      {"no digest, same version, other sha", "no-digest", "1.0.0", QString(64, 'b'), false},
      {"no digest, lower version", "no-digest", "0.9.0", QString(64, 'b'), true},
  };
  for (const Case& c : cases) {
    StoreCenter::Item item;
    item.id = c.id;
    item.version = c.version;
    item.sha256 = c.sha;
    // With digest a…a recorded, version 2.0.0 with the same digest is no update, but 1.0.0 with
    // b…b is. Without a digest the listing's sha is ignored and 0.9.0 against 1.0.0 counts, so
    // versions are compared for difference, not for being higher.
    EXPECT_EQ(s.hasUpdate(item), c.update) << c.name;
  }
}

TEST_F(StoreAcquireTest, IdentifiersStayOneSegmentOfTheRequestPath) {
  // A nullopt path means no request can be made. Slashes and question marks can be
  // percent-encoded, but dots stay as they are, so ".." would be resolved as a step up the path,
  // and an empty id would leave an empty segment.
  const std::pair<QString, std::optional<QString>> cases[] = {
      {"3f2504e0-4f89-11d3-9a0c-0305e82c3301", "/v1/store/items/3f2504e0-4f89-11d3-9a0c-0305e82c3301/acquire"},
      {"a/b", "/v1/store/items/a%2Fb/acquire"},
      {"x?y=1", "/v1/store/items/x%3Fy%3D1/acquire"},
      {"../../v1/app/hello", "/v1/store/items/..%2F..%2Fv1%2Fapp%2Fhello/acquire"},
      {"..", std::nullopt},
      {".", std::nullopt},
      {"", std::nullopt},
  };
  // Needed even for the ids without a path: signed out, the acquisition would end with the sign-in
  // text instead.
  signIn();
  StoreCenter& s = makeStore();
  for (const auto& [id, path] : cases) {
    SCOPED_TRACE(id.toStdString());
    EXPECT_EQ(StoreCenter::itemPath(id, "/acquire"), path);
    StoreCenter::Item item;
    item.id = id;
    // Signing in has already sent requests, so each case is measured against the count just before
    // it.
    const int before = int(service.maker().requests().size());
    // These ids belong to no listing, so the claim itself is not expected to succeed; what counts
    // is the path that arrives.
    finish(s.acquireItem(item));
    if (path) {
      // What the stand-in received is the encoded path, whole: no other route was reached.
      ASSERT_EQ(service.maker().requests().size(), before + 1);
      EXPECT_EQ(service.maker().requests().last().path, path->toUtf8());
    } else {
      EXPECT_EQ(service.maker().requests().size(), before);
      // The failure is still recorded under the id as given, the empty one included.
      EXPECT_EQ(s.problems().value(id), "Paket kurulamadı.");
    }
  }
}

}  // namespace pellavo::test
