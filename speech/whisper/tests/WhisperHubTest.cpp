// Models from the hub: its listing read, the files fetched and checked
// against a loopback stand-in of its routes (redirects, spoilt answers, a
// stall), the speech model manager taken from missing to ready through the
// stand-in and through the real hub, and a corrupt model failing its test.

#include "speech/whisper/WhisperHub.h"
#include "test/support/LoopbackPorts.h"
#include "speech/whisper/WhisperModel.h"
#include "speech/whisper/testing/HubStandIn.h"
#include "speech/whisper/tests/ModelFixture.h"

#include "platform/MediaClock.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

namespace pellavo {
namespace {

using hubtest::Fault;
using hubtest::HubStandIn;
using hubtest::standInAccess;
using test::waitUntil;
using Phase = WhisperModel::Phase;

// The repository most tests serve and choose. On disk its slash becomes an underscore, so the
// manager's folder for it is models/openai_whisper-tiny.
const QString kRepo = QStringLiteral("openai/whisper-tiny");

// A file that cannot be opened reads as empty bytes, so a missing file shows up as a failed
// comparison with the expected contents.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An engine with no hub to fetch from.
HubAccess noHub() {
  // The endpoint is cleared, not left at its default, so an engine built from this has no server
  // address to ask. CorruptDownload uses it for the real engine it forwards loading to.
  HubAccess a;
  a.endpoint.clear();
  return a;
}

// Each call makes a fresh flag that nobody sets, so a download given it ends by its own success or
// failure, not by cancellation.
CancelFlag notCancelled() { return std::make_shared<std::atomic<bool>>(false); }

// Two outcomes are kept apart. An entry that is merely of no use, such as a folder, a nested path
// or "..", is left out and the listing still reads, with zero files. An entry whose size or digest
// cannot be relied on makes the whole listing fail.
TEST(HubTree, ReadsTheListingAndRefusesWhatItCannotCheck) {
  // Forty hex digits are the length of a SHA-1 blob id and sixty-four that of a SHA-256 digest.
  // Both letters are valid lower-case hex, so in the upper-case and "abc" cases the case or the
  // length is the one thing wrong.
  const QString blob(40, 'a');
  const QString sha(64, 'b');
  // The listing is a JSON array at its top level, so a single entry is wrapped in one. The
  // {"files":[]} case shows that an object there is refused.
  const auto entry = [](QJsonObject o) { return QJsonDocument(QJsonArray{o}).toJson(); };
  struct Case {
    const char* name;
    QByteArray bytes;
    bool ok;
    size_t files;
  };
  // The size cases cover what a JSON number allows and a byte count does not: -1, 1.5, and 1e300,
  // which no 64-bit integer can hold. A large file states its size twice, and 9 against 8 is
  // refused because neither could be checked against the download.
  const std::vector<Case> cases = {
      {"a small file", entry({{"type", "file"}, {"path", "config.json"}, {"size", 12}, {"oid", blob}}), true, 1},
      {"a large file",
       entry({{"type", "file"}, {"path", "model.safetensors"}, {"size", 9}, {"oid", blob},
              {"lfs", QJsonObject{{"oid", sha}, {"size", 9}}}}),
       true, 1},
      {"a folder and a nested file are left aside",
       QJsonDocument(QJsonArray{QJsonObject{{"type", "directory"}, {"path", "onnx"}, {"size", 0}, {"oid", blob}},
                                QJsonObject{{"type", "file"}, {"path", "onnx/model.onnx"}, {"size", 3}, {"oid", blob}}})
           .toJson(),
       true, 0},
      {"a parent path", entry({{"type", "file"}, {"path", ".."}, {"size", 1}, {"oid", blob}}), true, 0},
      {"not a list", R"({"files":[]})", false, 0},
      {"not JSON", "<html>", false, 0},
      {"a negative size", entry({{"type", "file"}, {"path", "a"}, {"size", -1}, {"oid", blob}}), false, 0},
      {"a fractional size", entry({{"type", "file"}, {"path", "a"}, {"size", 1.5}, {"oid", blob}}), false, 0},
      {"a size past any file", R"([{"type":"file","path":"a","size":1e300,"oid":")" + blob.toLatin1() + R"("}])", false, 0},
      {"a short blob id", entry({{"type", "file"}, {"path", "a"}, {"size", 1}, {"oid", "abc"}}), false, 0},
      {"an upper-case digest",
       entry({{"type", "file"}, {"path", "a"}, {"size", 1}, {"lfs", QJsonObject{{"oid", sha.toUpper()}, {"size", 1}}}}), false,
       0},
      {"a large file's two sizes disagree",
       entry({{"type", "file"}, {"path", "a"}, {"size", 9}, {"lfs", QJsonObject{{"oid", sha}, {"size", 8}}}}), false, 0},
  };
  for (const Case& c : cases) {
    // Acceptance is compared first and fatally; the file count is read only from a listing that
    // was accepted, so the zero in a refused case is not checked.
    const auto tree = readHubTree(c.bytes);
    ASSERT_EQ(bool(tree), c.ok) << c.name;
    if (tree) {
      EXPECT_EQ(tree->size(), c.files) << c.name;
    }
  }

  // A good name is an owner and a model with one slash between them. The bad ones are those that
  // would change the request's path or the folder: a missing or extra slash, "..", a space, or the
  // ? and # that end a path.
  for (const char* good : {"openai/whisper-tiny", "onnx-community/whisper-base", "a_b/c.d"}) EXPECT_TRUE(hubRepoName(good)) << good;
  for (const char* bad : {"", "whisper", "a/b/c", "../x", "a/..", "a b/c", "a/b?x=1", "a/b#c"})
    EXPECT_FALSE(hubRepoName(bad)) << bad;
}

// The variables belong to the whole process, so they are saved, cleared, set and put back. The
// checks in between are EXPECT, not ASSERT: an early return would skip the restoring loop and
// leave the loopback address for later tests such as the one through the real hub.
TEST(HubAccess, ReadsTheHubClientsVariables) {
  const char* names[] = {"HF_ENDPOINT", "HF_TOKEN", "HF_HUB_DOWNLOAD_TIMEOUT", "HF_HUB_ETAG_TIMEOUT"};
  // The map compares the pointers, not the text. That works because the saving and the restoring
  // loop both take their keys from the same array.
  std::map<const char*, QByteArray> before;
  for (const char* n : names) before[n] = qgetenv(n);
  for (const char* n : names) qunsetenv(n);
  const HubAccess plain = HubAccess::fromEnvironment();
  EXPECT_EQ(plain.endpoint, QStringLiteral("https://huggingface.co"));
  EXPECT_TRUE(plain.token.isEmpty());
  EXPECT_EQ(plain.downloadTimeout, 10);
  EXPECT_EQ(plain.listingTimeout, 10);
  qputenv("HF_ENDPOINT", "http://127.0.0.1:9");
  // The token comes back as "hf_x", without the space and newline around it; a newline inside
  // would break the authorization header it is sent in.
  qputenv("HF_TOKEN", " hf_x \n");
  qputenv("HF_HUB_DOWNLOAD_TIMEOUT", "300");
  // Text that is no number falls back to the default of 10, while the valid 300 beside it is taken
  // as it stands.
  qputenv("HF_HUB_ETAG_TIMEOUT", "not a number");
  const HubAccess set = HubAccess::fromEnvironment();
  EXPECT_EQ(set.endpoint, QStringLiteral("http://127.0.0.1:9"));
  EXPECT_EQ(set.token, "hf_x");
  EXPECT_EQ(set.downloadTimeout, 300);
  EXPECT_EQ(set.listingTimeout, 10);
  // qgetenv gives a null array for an unset variable and an empty, non-null one for a variable set
  // to nothing. Testing for null puts back either state as it was.
  for (const char* n : names) {
    if (before[n].isNull()) qunsetenv(n);
    else qputenv(n, before[n]);
  }
}

TEST(HubDownload, ASpoiltFileIsNeverKeptAndTheNextAttemptFetchesOnlyIt) {
  const auto files = hubtest::modelLikeFiles();
  const QString weights = QStringLiteral("model.safetensors");
  struct Case {
    const char* name;
    QString file;
    Fault fault;
    QString error;  // empty: any
  };
  // The expected sentences are built with the same localized templates as the client's, so they
  // hold in any language. For truncated weights the two numbers are half the file's size and its
  // full listed size.
  const std::vector<Case> cases = {
      {"truncated weights", weights, Fault::truncated,
       localized("%@ eksik geldi: %lld / %lld bayt", weights, qlonglong(files.at(weights).size() / 2),
                 qlonglong(files.at(weights).size()))},
      {"weights with a wrong byte", weights, Fault::wrongBytes,
       localized("%@ bozuk geldi: özeti listedekiyle uyuşmuyor", weights)},
      {"a small file with a wrong byte", QStringLiteral("tokenizer.json"), Fault::wrongBytes,
       localized("%@ bozuk geldi: özeti listedekiyle uyuşmuyor", QStringLiteral("tokenizer.json"))},
      {"a gated model without a token", weights, Fault::unauthorized,
       localized("Sunucu %lld yanıtını verdi: bu model bir erişim anahtarı istiyor (HF_TOKEN)", 401)},
      {"a file the hub does not have", weights, Fault::notFound,
       localized("Sunucu 404 yanıtını verdi: böyle bir model ya da dosya yok")},
      {"a length past the listed size", weights, Fault::announceTooLarge, localized("Sunucunun yanıtı beklenenden büyük")},
      {"a redirect to a plain address elsewhere", weights, Fault::badRedirect, localized("İndirme adresi güvenli değil")},
  };
  for (const Case& c : cases) {
    HubStandIn hub;
    hub.serve(kRepo, files);
    hub.spoil(c.file, c.fault);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("m"));
    HubAccess access = standInAccess(hub);
    // Set so that the check on the authorizations at the end of the loop has a token to look for.
    // The gated case is refused even with it, as the fault decides the answer.
    access.token = "hf_test";
    auto first = downloadFromHub(access, kRepo, folder, {}, notCancelled());
    ASSERT_FALSE(first) << c.name;
    EXPECT_EQ(first.failure().message, c.error) << c.name;
    // The file must be absent under its final name, and the next check looks for its partial copy:
    // a leftover under the final name could be taken for a finished file.
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(c.file))) << c.name;
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.part-*")}, QDir::Files).isEmpty()) << c.name;

    // Pairs of bytes done and bytes in total, in the order they were reported. The last pair must
    // be equal, which also requires files kept from the first attempt to be counted as done.
    std::vector<std::pair<int64_t, int64_t>> reports;
    auto second = downloadFromHub(access, kRepo, folder, [&](int64_t d, int64_t t) { reports.emplace_back(d, t); },
                                  notCancelled());
    ASSERT_TRUE(second) << c.name << " " << second.failure().message.toStdString();
    EXPECT_TRUE(WhisperModel::modelFolderComplete(folder)) << c.name;
    for (const QString& name : whisperModelFiles()) {
      EXPECT_EQ(readAll(QDir(folder).filePath(name)), files.at(name)) << c.name << " " << name.toStdString();
    }
    // What the first attempt got right is checked where it lies, not fetched again.
    EXPECT_EQ(hub.fetches(QStringLiteral("config.json")), 1) << c.name;
    EXPECT_EQ(hub.fetches(QStringLiteral("README.md")), 0) << c.name << ": only the engine's files";
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().first, reports.back().second) << c.name;
    // The hub's token goes with every request to the hub.
    for (const QByteArray& auth : hub.authorizations()) EXPECT_EQ(auth, "Bearer hf_test") << c.name;
  }
}

// A server that stops sending and one that cannot be reached say so, and only
// the second speaks of the connection.
TEST(HubDownload, AStallAndAnUnreachableServerSayWhichTheyAre) {
  // Two ways of getting no data, told apart by both message and code: a server that accepts the
  // request and then falls silent gives the stall code, and a refused connection gives the network
  // code. Each download has its own folder, so the second starts with nothing on disk.
  HubStandIn hub;
  hub.serve(kRepo, hubtest::modelLikeFiles());
  hub.spoil(QStringLiteral("model.safetensors"), Fault::stall);
  QTemporaryDir dir;
  HubAccess stalling = standInAccess(hub);
  stalling.downloadTimeout = 1;  // the client's own limit; the stand-in never sends again
  const auto stalled = downloadFromHub(stalling, kRepo, dir.filePath("a"), {}, notCancelled());
  ASSERT_FALSE(stalled);
  EXPECT_EQ(stalled.failure().message, localized("Sunucu %lld sn boyunca veri göndermedi", 1));
  EXPECT_EQ(stalled.failure().code, kHubStallCode);

  // A port nothing listens on, held bound so no other program can take it.
  const test::RefusingPort closed;
  // Port 0 would mean that no port was bound, and the address built from it would not test a
  // refusal.
  ASSERT_NE(closed.port(), 0);
  const quint16 port = closed.port();
  HubAccess nowhere = standInAccess(hub);
  nowhere.endpoint = QStringLiteral("http://127.0.0.1:%1").arg(port);
  const auto refused = downloadFromHub(nowhere, kRepo, dir.filePath("b"), {}, notCancelled());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.failure().code, kHubNetworkCode);
  // The reason in the brackets comes from the network layer and varies by platform, so only the
  // fixed part is compared. With an empty reason the template ends in "()", and chopping one
  // character leaves the text up to and including the opening bracket.
  EXPECT_TRUE(refused.failure().message.startsWith(localized("Sunucuya ulaşılamadı (%@)", QString()).chopped(1)))
      << refused.failure().message.toStdString();
}

// The manager set to the stand-in's model.
struct ManagerFixture : whispertest::ModelFixture {
  // The base class has built the defaults by the time this runs, and the manager comes later from
  // make(), so it finds this model chosen from its start.
  ManagerFixture() { (void)defaults->set(QStringLiteral("transcribe.whisper.model"), kRepo); }
};

// Before a download the offer names the chosen model's listed size, read from
// its listing (nothing downloaded for it), and follows a change of model.
TEST(WhisperModelHub, OffersTheListedDownloadSizeOfTheChosenModel) {
  // For each model the offer passes through two states: the repository's name while the listing is
  // being read, then the rounded size. One manager serves all cases, so each change of the setting
  // has to replace the earlier model's size.
  HubStandIn hub;
  ManagerFixture f;
  WhisperModel& m = f.make(std::make_shared<hubtest::HubEngine>(standInAccess(hub)));
  QSignalSpy told(&m, &WhisperModel::detailChanged);
  // The sizes try rounding both ways: 2,400,000 bytes of weights with the small files give "2 MB",
  // and 7,600,000 give "8 MB". Zero bytes means the repository is not served at all, and its name
  // stays as the offer.
  const struct {
    QString repo;
    int modelBytes;
    QString expected;  // the offer once the listing is read
  } cases[] = {
      {kRepo, 2'400'000, {}},
      {QStringLiteral("openai/whisper-small"), 7'600'000, {}},
      {QStringLiteral("openai/whisper-gone"), 0, QStringLiteral("openai/whisper-gone")},  // not on the hub: its name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.repo.toStdString());
    auto files = hubtest::modelLikeFiles();
    files[QStringLiteral("model.safetensors")] = QByteArray(c.modelBytes, '\x01');
    int64_t total = 0;
    for (const QString& name : whisperModelFiles()) total += files.at(name).size();
    if (c.modelBytes) hub.serve(c.repo, files);
    (void)f.defaults->set(QStringLiteral("transcribe.whisper.model"), c.repo);
    // Cleared after the setting changes and before the size is asked for, so that the signal
    // waited for below belongs to this model's listing. The repository that is not served must
    // signal as well, or the wait runs out.
    told.clear();
    EXPECT_EQ(m.sizeText(), c.repo) << "while the listing is read";
    ASSERT_TRUE(waitUntil([&] { return told.count() > 0; }));
    const QString expected = c.expected.isEmpty() ? QString::number(std::lround(double(total) / 1e6)) + " MB" : c.expected;
    EXPECT_EQ(m.sizeText(), expected);
    EXPECT_EQ(hub.fetches(QStringLiteral("model.safetensors")), 0);
  }
  // Read once per model: asking again reads nothing more.
  (void)f.defaults->set(QStringLiteral("transcribe.whisper.model"), kRepo);
  // Back to the first model, whose size must come at once, without the name in between. Running
  // the event loop afterwards gives a queued signal the chance to show up before the count is
  // compared with zero.
  told.clear();
  EXPECT_EQ(m.sizeText(), "2 MB");
  QCoreApplication::processEvents();
  EXPECT_EQ(told.count(), 0);
}

TEST(WhisperModelHub, GoesFromMissingToReadyThroughTheHubsRoutesAndStaysReady) {
  HubStandIn hub;
  const auto files = hubtest::modelLikeFiles();
  hub.serve(kRepo, files);
  ManagerFixture f;
  std::vector<double> fractions;
  WhisperModel& m = f.make(std::make_shared<hubtest::HubEngine>(standInAccess(hub)));
  EXPECT_EQ(m.state().phase, Phase::missing);
  // Connected after make() and before prepare(), so the progress of the download is seen from its
  // start.
  QObject::connect(&m, &WhisperModel::stateChanged, [&] {
    if (m.state().phase == Phase::downloading) fractions.push_back(m.state().fraction);
  });
  m.setEnableWhenReady(true);
  m.prepare();
  ASSERT_TRUE(waitUntil([&] { return f.settled(); }));
  ASSERT_EQ(m.state().phase, Phase::ready) << m.state().text.toStdString();
  // The whole list is compared, so a phase skipped, repeated or out of order fails, as does
  // reaching ready without the verifying step.
  EXPECT_EQ(f.phases, (std::vector<Phase>{Phase::downloading, Phase::preparing, Phase::verifying, Phase::ready}));
  ASSERT_FALSE(fractions.empty());
  EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
  // Progress may stand still but not go back, also when the download passes from one file to the
  // next.
  EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
  int64_t total = 0;
  for (const QString& name : whisperModelFiles()) total += files.at(name).size();
  EXPECT_DOUBLE_EQ(m.detail().totalMB, double(total) / 1e6);
  EXPECT_EQ(m.sizeText(), QStringLiteral("0 MB"));

  const QString folder = QDir(f.support()).filePath(QStringLiteral("models/openai_whisper-tiny"));
  const auto marker = WhisperModel::readMarker(*f.defaults, f.support());
  ASSERT_TRUE(marker);
  EXPECT_EQ(marker->folder, folder);
  EXPECT_FALSE(marker->gpu);
  EXPECT_EQ(marker->files.size(), whisperModelFiles().size());
  for (const auto& [name, record] : marker->files)
    EXPECT_EQ(record.size, files.at(name).size()) << name.toStdString();
  // The marker names the weights the model was prepared from.
  const QString digest = QString::fromLatin1(
      QCryptographicHash::hash(files.at(QStringLiteral("model.safetensors")), QCryptographicHash::Sha256).toHex());
  // The digest is computed here from the served bytes, as lower-case SHA-256 hex, so the marker is
  // checked against the content and not against what the manager says of itself.
  EXPECT_EQ(marker->digest, digest);
  // The key is made of the repository, the weights' digest and the language. The region is
  // dropped, so "tr_TR" gives the same key as "tr", while other weights give another key.
  EXPECT_EQ(WhisperModel::textKey(*f.defaults, f.support(), QStringLiteral("tr_TR")),
            whisperTextKey(QStringLiteral("openai/whisper-tiny"), digest, QStringLiteral("tr")));
  for (const QString& name : whisperModelFiles())
    EXPECT_EQ(readAll(QDir(folder).filePath(name)), files.at(name)) << name.toStdString();
  EXPECT_TRUE(WhisperModel::usable(*f.defaults, f.support()));
  // After a restart the marker alone says ready.
  f.model.reset();
  // The old manager was destroyed first, so `m` must not be used from here on. The new one shares
  // just the defaults and the support folder with it, and is ready without prepare() being called.
  EXPECT_EQ(f.make(std::make_shared<hubtest::HubEngine>(standInAccess(hub))).state().phase, Phase::ready);
}

// Both faults strike the weights once, and both must end ready on the second attempt. Wrong bytes
// are reported by the download itself; a stall is ended by the manager's own limit, which runs on
// the fixture's clock.
TEST(WhisperModelHub, AWrongFileIsDeletedAndRetriedAndAStallIsCancelledByTheRace) {
  const QString weights = QStringLiteral("model.safetensors");
  for (Fault fault : {Fault::wrongBytes, Fault::stall}) {
    HubStandIn hub;
    hub.serve(kRepo, hubtest::modelLikeFiles());
    hub.spoil(weights, fault);
    ManagerFixture f;
    WhisperModel& m = f.make(std::make_shared<hubtest::HubEngine>(standInAccess(hub)));
    m.prepare();
    if (fault == Fault::stall) {
      // The clock may move only once the weights have been asked for; moved earlier, it would not
      // be this stalled transfer that the limit is measured on.
      ASSERT_TRUE(waitUntil([&] { return hub.fetches(weights) == 1; }));
      // The limit is 40 seconds: 39 leave the attempt alone, checked by a short real wait for a
      // note that must not come, and 2 more make 41 and end it.
      f.clock.advance(39);  // within the limit: nothing happens
      ASSERT_FALSE(waitUntil([&] { return !m.detail().notes.isEmpty(); }, 0.1));
      f.clock.advance(2);
    }
    ASSERT_TRUE(waitUntil([&] { return f.settled(); })) << int(fault);
    ASSERT_EQ(m.state().phase, Phase::ready) << int(fault) << m.state().text.toStdString();
    const QString expected = fault == Fault::stall
                                 ? localized("İndirme 40 sn ilerlemedi; yeniden deneniyor (%lld/3)", 2)
                                 : localized("İndirilemedi (%@); yeniden deneniyor (%lld/3)",
                                             localized("%@ bozuk geldi: özeti listedekiyle uyuşmuyor", weights), 2);
    // One failure leaves one note, which names the attempt about to start, hence 2 of 3. One pause
    // of 3 goes with it, and the weights are fetched twice.
    EXPECT_EQ(m.detail().notes, QStringList{expected}) << int(fault);
    EXPECT_EQ(f.pauses, std::vector<double>{3}) << int(fault);
    EXPECT_EQ(hub.fetches(weights), 2) << int(fault);
    EXPECT_EQ(hub.fetches(QStringLiteral("config.json")), 1) << int(fault) << ": kept files are not fetched again";
    EXPECT_EQ(m.detail().attempt, 2);
  }
}

// Three failed attempts: the last says it was the last, and the state names
// the failure; only a server out of reach asks to check the connection. An
// answer that cannot change (no such file, no token) is not asked again.
TEST(WhisperModelHub, AFailedDownloadSaysWhatFailedAndThatItsLastAttemptWasTheLast) {
  const QString weights = QStringLiteral("model.safetensors");
  struct Case {
    const char* name;
    Fault fault;  // none: no server at all
    bool network;
    // Set where the same request would get the same answer: the manager then stops after one
    // attempt, with no pause.
    bool once = false;
  };
  const Case cases[] = {
      {"wrong bytes", Fault::wrongBytes, false},
      {"cut short", Fault::truncated, false},
      {"a gated model", Fault::unauthorized, false, true},
      {"no such file", Fault::notFound, false, true},
      {"no server", Fault::none, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HubStandIn hub;
    hub.serve(kRepo, hubtest::modelLikeFiles());
    HubAccess access = standInAccess(hub);
    // Made anew for each case and held until its end, so the port goes on refusing through the
    // direct attempt and the manager's three.
    const test::RefusingPort closed;  // bound, never listened on: its port refuses
    if (c.fault == Fault::none) {
      ASSERT_NE(closed.port(), 0);
      access.endpoint = QStringLiteral("http://127.0.0.1:%1").arg(closed.port());
    } else {
      // Four spoilt fetches cover the longest case: one for the direct attempt below and three for
      // the manager's. With fewer, the manager's last attempt would succeed.
      hub.spoil(weights, c.fault, 4);
    }
    // The sentence of one attempt, as the hub's client gives it.
    QTemporaryDir scratch;
    // Made in a scratch folder, so the manager starts with none of these files. Its message is
    // expected word for word inside the manager's notes and final text.
    const auto direct = downloadFromHub(access, kRepo, scratch.filePath("m"), {}, notCancelled());
    ASSERT_FALSE(direct);
    const QString why = direct.failure().message;

    ManagerFixture f;
    WhisperModel& m = f.make(std::make_shared<hubtest::HubEngine>(access));
    m.prepare();
    ASSERT_TRUE(waitUntil([&] { return f.settled(); }));
    ASSERT_EQ(m.state().phase, Phase::failed);
    if (c.once) {
      EXPECT_EQ(m.detail().notes, QStringList{localized("İndirilemedi (%@)", why)});
      EXPECT_TRUE(f.pauses.empty());
      EXPECT_EQ(hub.fetches(weights), 2);  // the direct attempt's and the manager's one
    } else {
      // Three attempts leave three notes. The first two name the attempt to come, 2 and then 3 of
      // 3; the third says there is none.
      EXPECT_EQ(m.detail().notes, (QStringList{localized("İndirilemedi (%@); yeniden deneniyor (%lld/3)", why, 2),
                                               localized("İndirilemedi (%@); yeniden deneniyor (%lld/3)", why, 3),
                                               localized("İndirilemedi (%@); bu son denemeydi", why)}));
    }
    EXPECT_EQ(m.state().text,
              c.network ? localized("Model indirilemedi: %@. İnternet bağlantını kontrol edip yeniden dene.", why)
                        : localized("Model indirilemedi: %@.", why));
  }
}

// A file of a ready model damaged later is found when the model is next
// looked at: never ready, the file gone, and the next preparation fetches it
// alone again.
TEST(WhisperModelHub, AModelFileDamagedAfterItWasReadyIsFetchedAgain) {
  const QString weights = QStringLiteral("model.safetensors");
  const auto files = hubtest::modelLikeFiles();
  struct Case {
    const char* name;
    std::function<void(const QString&)> damage;
  };
  // The ASSERT macros return from the lambda alone, so a damage step that fails marks the test as
  // failed but does not stop it.
  const Case cases[] = {
      {"a byte changed",
       [](const QString& path) {
         QFile f(path);
         ASSERT_TRUE(f.open(QIODevice::ReadWrite));
         // Reading moves the position on by one, so the file is sought again before writing;
         // otherwise byte 1001 would be overwritten. Flipping one bit with XOR makes the new byte
         // differ whatever the old one was.
         f.seek(1000);
         const char byte = f.read(1).at(0);
         f.seek(1000);
         f.write(QByteArray(1, char(byte ^ 0x40)));
       }},
      {"a byte changed in place, its size and time kept",
       [](const QString& path) {
         // With the size and the modification time as they were, neither of them can give the
         // change away.
         const QDateTime modified = QFileInfo(path).lastModified();
         QFile f(path);
         ASSERT_TRUE(f.open(QIODevice::ReadWrite));
         f.seek(2000);
         const char byte = f.read(1).at(0);
         f.seek(2000);
         f.write(QByteArray(1, char(byte ^ 0x01)));
         // Flushed before the time is set: a write still in the buffer would reach the file on
         // closing and give it a new modification time.
         f.flush();
         ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
       }},
      {"cut short", [](const QString& path) { ASSERT_TRUE(QFile::resize(path, 4096)); }},
      {"deleted", [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HubStandIn hub;
    hub.serve(kRepo, files);
    ManagerFixture f;
    WhisperModel& m = f.make(std::make_shared<hubtest::HubEngine>(standInAccess(hub)));
    m.prepare();
    ASSERT_TRUE(waitUntil([&] { return f.settled(); }));
    ASSERT_EQ(m.state().phase, Phase::ready);
    const QString folder = WhisperModel::readMarker(*f.defaults, f.support())->folder;
    // A copy put back with a new time but the same bytes is still the model.
    const QString config = QDir(folder).filePath("config.json");
    // The same bytes go into a newly made file, dated an hour back so that its time surely differs
    // from the one it had. The manager must still say ready, judging by the content, not the time.
    const QByteArray same = readAll(config);
    ASSERT_TRUE(QFile::remove(config));
    QFile again(config);
    ASSERT_TRUE(again.open(QIODevice::WriteOnly));
    again.write(same);
    again.flush();
    // Qt sets a file's time only while it is open, so this comes after the flush and before the
    // close.
    ASSERT_TRUE(again.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
    again.close();
    f.model.reset();
    EXPECT_EQ(f.make(std::make_shared<hubtest::HubEngine>(standInAccess(hub))).state().phase, Phase::ready);

    c.damage(QDir(folder).filePath(weights));
    // The damage is looked for when a manager is built, so the old one is destroyed and a new one
    // made. It must start at missing, with the damaged weights already deleted.
    f.model.reset();
    WhisperModel& after = f.make(std::make_shared<hubtest::HubEngine>(standInAccess(hub)));
    EXPECT_EQ(after.state().phase, Phase::missing);
    EXPECT_FALSE(WhisperModel::usable(*f.defaults, f.support()));
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(weights)));
    after.prepare();
    ASSERT_TRUE(waitUntil([&] { return f.settled(); }));
    ASSERT_EQ(after.state().phase, Phase::ready) << after.state().text.toStdString();
    EXPECT_EQ(readAll(QDir(folder).filePath(weights)), files.at(weights));
    // One fetch for the first preparation and one for the repair; the count for config.json stays
    // at one although its file was replaced above.
    EXPECT_EQ(hub.fetches(weights), 2);
    EXPECT_EQ(hub.fetches(QStringLiteral("config.json")), 1);  // kept, not fetched again
  }
}

TEST(WhisperModelHub, ACorruptModelFailsItsPreparationCleanly) {
  ManagerFixture f;
  // The download hands over a complete folder whose weights are no model.
  class CorruptDownload final : public WhisperEngine {
   public:
    explicit CorruptDownload(QString folder) : folder_(std::move(folder)) {}
    // Loading, transcribing and logging are forwarded to this engine; download is not, so it is
    // never asked to fetch.
    OnnxWhisperEngine real{noHub()};
    bool available() const override { return true; }
    Result<QString> download(const QString&, const QString&, const std::function<void(int64_t, int64_t)>&,
                             const CancelFlag&) override {
      // The folder asked for is ignored: the files go into one inside the fixture's temporary
      // directory, and its path is returned for the manager to load from.
      QDir().mkpath(folder_);
      for (const auto& [name, bytes] : hubtest::modelLikeFiles()) {
        QFile out(QDir(folder_).filePath(name));
        if (out.open(QIODevice::WriteOnly)) out.write(bytes);
      }
      return folder_;
    }
    Result<std::shared_ptr<WhisperLoaded>> load(const QString& folder, const WhisperLoadConfig& c) override {
      return real.load(folder, c);
    }
    Result<std::vector<WhisperWord>> transcribe(WhisperLoaded& m, const std::vector<float>& s, const WhisperOptions& o,
                                                const std::function<void(double, const QString&)>& p,
                                                const CancelFlag& cancel) override {
      return real.transcribe(m, s, o, p, cancel);
    }
    void setLog(std::function<void(const QString&)> log) override { real.setLog(std::move(log)); }

   private:
    QString folder_;
  };
  WhisperModel& m = f.make(std::make_shared<CorruptDownload>(f.dir.filePath(QStringLiteral("corrupt"))));
  m.setEnableWhenReady(true);
  m.prepare();
  ASSERT_TRUE(waitUntil([&] { return f.settled(); }));
  EXPECT_EQ(m.state().phase, Phase::failed);
  EXPECT_FALSE(m.state().text.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(WhisperModel::markerURL(*f.defaults, f.support())));
  EXPECT_FALSE(WhisperModel::usable(*f.defaults, f.support()));
  EXPECT_FALSE(QFileInfo::exists(QDir(QDir::tempPath()).filePath(QStringLiteral("whisper-deneme.wav"))));
}

// The real hub, with the files fetched once into a cache kept between runs.
TEST(WhisperModelHub, GoesFromMissingToReadyThroughTheRealHub) {
  // A variable that is set but empty counts as not set, so the cache is then the folder under the
  // home directory.
  const QString cache = qEnvironmentVariableIsEmpty("PELLAVO_TEST_MODELS")
                            ? QDir::home().filePath(QStringLiteral(".cache/pellavo/test-models"))
                            : qEnvironmentVariable("PELLAVO_TEST_MODELS");
  const HubAccess access = HubAccess::fromEnvironment();
  // Whether the hub answers at all: any HTTP status will do.
  {
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(access.endpoint + QStringLiteral("/api/models/") + kRepo));
    // The reply then finishes even if the server stays silent, which is what ends the local event
    // loop below.
    request.setTransferTimeout(20'000);
    QNetworkReply* reply = manager.head(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // An error status such as 401 or 404 still counts as an answer; without any HTTP response the
    // attribute is invalid.
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    reply->deleteLater();
    // On CI the test is not skipped, so a hub out of reach there fails it instead of passing
    // unnoticed.
    if (!answered && qEnvironmentVariableIsEmpty("CI")) GTEST_SKIP() << "the hub is not reachable here";
  }
  ManagerFixture f;
  (void)f.defaults->set(QStringLiteral("transcribe.whisper.folder"), QDir(cache).filePath(QStringLiteral("openai_whisper-tiny")));
  auto engine = std::make_shared<hubtest::HubEngine>(access);
  engine->realModel = true;
  WhisperModel& m = f.make(engine);
  m.prepare();
  // Fifteen minutes, as the first run fetches the whole model. With the cache filled the phases on
  // the way may differ, so only the last one is compared.
  ASSERT_TRUE(waitUntil([&] { return f.settled(); }, 900));
  ASSERT_EQ(m.state().phase, Phase::ready) << m.state().text.toStdString() << " " << m.detail().notes.join(" | ").toStdString();
  EXPECT_EQ(f.phases.back(), Phase::ready);
  EXPECT_NEAR(m.detail().totalMB, 155, 2);
  // An unreadable or broken file parses to an empty object and gives 0, so this one number also
  // shows that the config arrived whole; 384 is the width of whisper-tiny.
  const QByteArray config = readAll(QDir(cache).filePath(QStringLiteral("openai_whisper-tiny/config.json")));
  EXPECT_EQ(QJsonDocument::fromJson(config).object().value(QStringLiteral("d_model")).toInt(), 384);
}

}  // namespace
}  // namespace pellavo
