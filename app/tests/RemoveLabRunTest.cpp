// The removal lab as developers run it: the studio binary on a private
// profile and a prepared kit root, its check lines, and what it left of the
// root's files.

#include "kits/library/KitLibraryEntry.h"
#include "kits/library/KitManifest.h"
#include "test/support/HarnessEnvironment.h"
#include "kits/testing/KitKindsForTests.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <vector>

namespace pellavo {
namespace {

// One gray track that falls from 1 to 0 over a duration of 1. Packages and installed copies are
// both written from these bytes, so the two always hold the same moment.
const char* const kMoment =
    R"({"kit": 1, "type": "moment", "name": "Bir", "duration": 1, "tracks": {"gray": [{"t": 0, "v": 1}, {"t": 1, "v": 0}]}})";

// The status stays -1 when the lab timed out or crashed, so a test that expects 0 or 2 fails in
// either case.
struct LabRun {
  int status = -1;
  QStringList lines;
};

// A kit root as the studio leaves it: packages under store/ and drafts/,
// the installed copies of their moments under installed/, and moments.json.
class KitRoot {
 public:
  explicit KitRoot(QString root) : root_(std::move(root)) {}
  const QString& path() const { return root_; }
  bool exists(const QString& relative) const { return QFileInfo::exists(root_ + "/" + relative); }

  // Creates the missing parent folders first. ASSERT_TRUE needs a void function and leaves only
  // this one, so after a failed open the caller still goes on and the test is marked as failed.
  void write(const QString& relative, const QByteArray& bytes) const {
    const QString full = root_ + "/" + relative;
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // A package folder with one moment per name; store packages carry the store's origin.
  void package(const QString& folder, const QString& id, const QStringList& names, bool store) const {
    KitManifest m;
    m.id = id;
    m.version = "1.0.0";
    m.title = id;
    m.author.name = "Atölye";
    m.requirements.app = "0.1";
    for (const QString& name : names) {
      write(folder + "/moments/" + name + ".json", kMoment);
      KitManifest::Item item;
      // The path has to name the file just written, relative to the package folder; installed()
      // builds the same relative path for its entry.
      item.type = "moment";
      item.path = "moments/" + name + ".json";
      item.title = name;
      m.contents.push_back(item);
    }
    m.provenance = {"ai", "pellavo-mcp", {}, "2026-01-01T00:00:00Z", "2026-01-01T00:00:00Z"};
    // mid(6) cuts the prefix "store." from the package id: "store.0f0f0f0f-…" gives "0f0f0f0f-…".
    // A store package must therefore be passed an id with that prefix.
    m.origin = store ? KitManifest::Origin{"store", id.mid(6), QString(64, QLatin1Char('a'))}
                     : KitManifest::Origin{"draft", {}, {}};
    // Comes last, when the moment files are in the folder and the manifest is filled in.
    EXPECT_TRUE(KitManifest::writeIntegrity(m, root_ + "/" + folder, test::allKitKinds()).ok());
  }
  // The installed copy of one moment of `package`, in the folder of its revision.
  KitLibraryEntry installed(const QString& package, const QString& name, QChar revision) const {
    // The revision is one character repeated 64 times, and the folder takes its first 12: '1' for
    // local.alfa gives installed/local.alfa/111111111111. Two moments of one package need
    // different characters to get folders of their own, while the entry keeps the full revision.
    const QString rev = QString(64, revision);
    const QString folder = "installed/" + package + "/" + rev.left(12);
    write(folder + "/moments/" + name + ".json", kMoment);
    KitLibraryEntry e;
    e.id = kitItemID(package, "moments/" + name + ".json");
    e.origin = {package, "1.0.0", "moments/" + name + ".json", rev};
    e.folder = root_ + "/" + folder;
    return e;
  }
  void index(const std::vector<KitLibraryEntry>& moments) const {
    ASSERT_TRUE(writeKitIndex(root_ + "/moments.json", moments));
  }

 private:
  QString root_;
};

// The bare id names the folder under store/; the package id, and with it the folder under
// installed/, has "store." in front.
const QString kFirst = "0f0f0f0f-0000-4000-8000-000000000001";
const QString kSecond = "0f0f0f0f-0000-4000-8000-000000000002";

// Two drafts with moments, a store package whose moment is removed, and one
// whose moment leaves the library so that the package is left over. With
// `bothDrafts` false the second draft's moment is not installed.
void prepare(const KitRoot& root, bool bothDrafts) {
  root.package("drafts/local.alfa", "local.alfa", {"eins", "zwei"}, false);
  root.package("drafts/local.beta", "local.beta", {"drei"}, false);
  root.package("store/" + kFirst, "store." + kFirst, {"funk"}, true);
  root.package("store/" + kSecond, "store." + kSecond, {"vier"}, true);
  // The order matters: the first test expects the lab to list eins, funk, zwei, drei, vier. The
  // two moments of local.alfa are kept apart by one of another package.
  std::vector<KitLibraryEntry> moments{root.installed("local.alfa", "eins", '1'),
                                       root.installed("store." + kFirst, "funk", '2'),
                                       root.installed("local.alfa", "zwei", '3')};
  if (bothDrafts) moments.push_back(root.installed("local.beta", "drei", '4'));
  moments.push_back(root.installed("store." + kSecond, "vier", '5'));
  root.index(moments);
}

class RemoveLabRunTest : public ::testing::Test {
 protected:
  LabRun run(bool withVariables) {
    QProcessEnvironment env = test::harnessEnvironment(home.path(), home.path() + "/bench", QString());
    if (withVariables) {
      env.insert("PELLAVO_KIT_ROOT", root.path());
      env.insert("PELLAVO_API", "");
    } else {
      // Removed explicitly, so that no value already in the environment can reach the lab.
      env.remove("PELLAVO_KIT_ROOT");
      env.remove("PELLAVO_API");
    }
    QProcess process;
    process.setProcessEnvironment(env);
    // The language is fixed because the tests compare the lab's Turkish lines word for word.
    process.start(PELLAVO_BINARY, {"-app.language", "tr", "--removelab"});
    LabRun out;
    // Waits up to four minutes. A program that could not be started also ends up here, and the
    // caller gets status -1 and no lines.
    if (!process.waitForFinished(240'000)) {
      process.kill();
      process.waitForFinished();
      ADD_FAILURE() << "the lab did not end";
      return out;
    }
    out.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Empty lines are dropped, so first(), last() and the line before the last are lines with
    // text.
    out.lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    return out;
  }
  // The match is anchored at the line's start and needs the separator, so a closing line such as
  // "1 HATA" is not counted as a check. The verdict goes into the pattern unescaped and must be a
  // plain word.
  static QStringList checks(const LabRun& r, const char* verdict) {
    return r.lines.filter(QRegularExpression(QStringLiteral("^") + verdict + QStringLiteral(" · ")));
  }

  // Declared before root, whose initialiser asks it for the path.
  QTemporaryDir home;
  KitRoot root{home.filePath("kitler")};
};

}  // namespace

TEST_F(RemoveLabRunTest, WithoutItsVariablesTheLabSaysWhatItNeeds) {
  // The root is filled although the lab should refuse to run, so that the store package still
  // being there at the end shows nothing was removed.
  prepare(root, true);
  const LabRun r = run(false);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.lines, QStringList{"PELLAVO_KIT_ROOT ve PELLAVO_API gerekir"});
  EXPECT_TRUE(root.exists("store/" + kFirst));
}

TEST_F(RemoveLabRunTest, APreparedRootPassesEveryCheckAndItsFilesChange) {
  prepare(root, true);
  const LabRun r = run(true);
  EXPECT_EQ(r.status, 0);
  ASSERT_FALSE(r.lines.isEmpty());
  EXPECT_EQ(r.lines.first(), "anlar: [\"eins\", \"funk\", \"zwei\", \"drei\", \"vier\"] · kurulu mağaza paketleri: 2");
  EXPECT_EQ(checks(r, "HATA"), QStringList{}) << r.lines.join('\n').toStdString();
  // The exact count also catches a check that was silently skipped; it changes whenever the lab
  // gains or loses one.
  EXPECT_EQ(checks(r, "tamam").size(), 21) << r.lines.join('\n').toStdString();
  EXPECT_TRUE(r.lines.contains("tamam · taslağı gidenin öğeleri kaldırıldı (local.alfa)"));
  EXPECT_TRUE(r.lines.contains("tamam · taslağı duranın öğeleri yerinde (local.beta)"));
  EXPECT_EQ(r.lines.last(), "hepsi tamam");
  EXPECT_EQ(r.lines.at(r.lines.size() - 2), "kalan anlar: [\"drei\"] · kurulu mağaza paketleri: 0");
  // The explicit QString gives the list's elements one type, which the loop needs to deduce it.
  for (const QString& gone : {"store/" + kFirst, "store/" + kSecond, "installed/store." + kFirst,
                              "installed/store." + kSecond, QString("installed/local.alfa"), QString("drafts/local.alfa")})
    EXPECT_FALSE(root.exists(gone)) << gone.toStdString();
  EXPECT_TRUE(root.exists("installed/local.beta"));
  EXPECT_TRUE(root.exists("drafts/local.beta"));
}

TEST_F(RemoveLabRunTest, OneDraftWithItemsIsAFailedCheckAndTheLabStillEnds) {
  prepare(root, false);
  const LabRun r = run(true);
  // A failed check does not show in the exit status, so the outcome is read from the lines.
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.lines.contains("HATA · denemek için öğesi eklenmiş en az iki taslak gerekir"))
      << r.lines.join('\n').toStdString();
  ASSERT_FALSE(r.lines.isEmpty());
  EXPECT_TRUE(r.lines.last().endsWith(" HATA"));
  // The last line starts with the number of failures: "1 HATA" gives 1. A first word that is no
  // number gives 0 and fails here.
  EXPECT_GE(r.lines.last().section(' ', 0, 0).toInt(), 1);
}

}  // namespace pellavo
