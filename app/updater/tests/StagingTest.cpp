// Release archives made in the test, unpacked beside the running release.

#include "app/updater/ReleaseArchive.h"
#include "app/updater/ReleaseManifest.h"
#include "app/updater/ReleaseStaging.h"
#include "app/updater/tests/UpdateFixtures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace pellavo::updater::test {
namespace {

using Type = ArchiveEntry::Type;

// The defaults match the release the staging request announces, so a case changes just the field
// it wants to be wrong.
QByteArray manifest(const QString& app = kAppId, const QString& version = QStringLiteral("0.2.0"), const QString& build = QStringLiteral("9")) {
  return encodeReleaseManifest(ReleaseManifest{app, version, build, {}});
}

std::vector<ArchiveEntry> goodEntries() {
  // The modes are wider than wanted on purpose, one of them with the setuid bit, so the good case
  // can show that staging sets its own.
  return {{"pellavo-release.json", Type::file, manifest(), 0666}, {"bin/pellavo", Type::file, "#!/bin/sh\n", 04777}};
}

// The list is taken by value, so each case gets its own copy to extend.
std::vector<ArchiveEntry> with(std::vector<ArchiveEntry> entries, ArchiveEntry extra) {
  entries.push_back(std::move(extra));
  return entries;
}

// Every path below `folder`, relative to it.
QStringList contents(const QString& folder) {
  QStringList out;
  // Hidden and System bring in dot folders, pipes and broken links, which a plain listing would
  // leave out and a failed unpack might leave behind.
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) out << QDir(folder).relativeFilePath(it.next());
  // The iterator promises no order, and the tests compare whole lists.
  out.sort();
  return out;
}

// Each case gets a fresh root and goes through the same request. A good archive must give the
// exact tree and modes; a bad one must give its exact message and leave the releases folder as it
// was.
TEST(Staging, EachArchiveGivesItsOutcomeAndWritesNothingOutside) {
  // The process id keeps runs at the same time from seeing each other's file.
  const QString outside = QStringLiteral("/tmp/pellavo-staging-escape-%1").arg(QCoreApplication::applicationPid());
  struct Case {
    const char* name;
    std::vector<ArchiveEntry> entries;
    QString failure;  // empty: staged
    UnpackLimits limits{};
  };
  const QString unsafe = QStringLiteral("Güncelleme arşivi güvensiz bir öğe içeriyor.");
  // In the cases built by with() the extra entry follows a valid manifest and program, so it alone
  // can cause the refusal. The limits are entries first, then bytes: three entries against 2, and
  // a file of 4096 bytes against 2048.
  const std::vector<Case> cases{
      {"good", goodEntries(), {}},
      {"parent path", with(goodEntries(), {"../x", Type::file, "x"}), unsafe},
      {"parent path inside", with(goodEntries(), {"share/../../x", Type::file, "x"}), unsafe},
      {"absolute path", with(goodEntries(), {QFile::encodeName(outside), Type::file, "x"}), unsafe},
      {"symlink", with(goodEntries(), {"share/link", Type::symlink, "/etc"}), unsafe},
      {"hard link", with(goodEntries(), {"share/link", Type::hardlink, "bin/pellavo"}), unsafe},
      {"fifo", with(goodEntries(), {"share/pipe", Type::fifo}), unsafe},
      {"the same file twice", with(goodEntries(), {"bin/pellavo", Type::file, "again", 0755}), unsafe},
      {"another program", {{"pellavo-release.json", Type::file, manifest(QStringLiteral("org.example.Other"))}, {"bin/pellavo", Type::file, "#!/bin/sh\n", 0755}},
       QStringLiteral("Arşivdeki uygulama Pellavo değil.")},
      {"no manifest", {{"bin/pellavo", Type::file, "#!/bin/sh\n", 0755}}, QStringLiteral("Arşivdeki uygulama Pellavo değil.")},
      {"not the announced release", {{"pellavo-release.json", Type::file, manifest(kAppId, QStringLiteral("0.3.0"))}, {"bin/pellavo", Type::file, "#!/bin/sh\n", 0755}},
       QStringLiteral("Arşivdeki sürüm (0.3.0 (9)) duyurulan sürüm değil.")},
      {"no program", {{"pellavo-release.json", Type::file, manifest()}, {"bin/readme", Type::file, "x"}}, QStringLiteral("Arşivde Pellavo bulunamadı.")},
      {"program not executable", {{"pellavo-release.json", Type::file, manifest()}, {"bin/pellavo", Type::file, "#!/bin/sh\n", 0644}},
       QStringLiteral("Arşivde Pellavo bulunamadı.")},
      {"too many entries", with(goodEntries(), {"share/a", Type::file, "a"}), QStringLiteral("Güncelleme arşivi çok büyük."), UnpackLimits{2, 1 << 20}},
      {"too many bytes", with(goodEntries(), {"share/big", Type::file, QByteArray(4096, 'b')}), QStringLiteral("Güncelleme arşivi çok büyük."),
       UnpackLimits{100, 2048}},
      {"not an archive", {}, QStringLiteral("Güncelleme arşivi açılamadı.")},
  };
  for (const Case& c : cases) {
    InstallRoot root;
    const QString archive = root.dir.path() + QStringLiteral("/r.tar.gz");
    QFile file(archive);
    file.open(QIODevice::WriteOnly);
    // An empty list stands for a file that is no archive at all, so this case writes plain text.
    file.write(c.entries.empty() ? QByteArray("plain text, not gzip") : makeArchive(c.entries));
    file.close();
    StageRequest request;
    request.archive = archive;
    request.plan = InstallPlan{root.root};
    request.release = release(QStringLiteral("0.2.0"), QStringLiteral("9"));
    request.running = release(QStringLiteral("0.1.0"), QStringLiteral("5"));
    request.appId = kAppId;
    // The running release's folder name counts as taken; the next test shows what happens when the
    // new release has the same name.
    request.occupied = {QStringLiteral("0.1.0-5")};
    request.limits = c.limits;
    const auto staged = stageRelease(request);
    if (c.failure.isEmpty()) {
      // The value can be read only after success, so a failure stops the test here and prints the
      // detail.
      ASSERT_TRUE(staged.ok()) << c.name << ": " << staged.failure().detail.toStdString();
      // The result is the folder's name under "releases", not a full path.
      EXPECT_EQ(staged.value(), QStringLiteral("0.2.0-9"));
      EXPECT_EQ(contents(root.root + QStringLiteral("/releases/0.2.0-9")),
                (QStringList{QStringLiteral("bin"), QStringLiteral("bin/pellavo"), QStringLiteral("pellavo-release.json")}));
      // Modes come out as 0755 and 0644, whatever the archive asked for.
      struct stat program {}, manifestFile {};
      ::stat(QFile::encodeName(root.root + QStringLiteral("/releases/0.2.0-9/bin/pellavo")).constData(), &program);
      ::stat(QFile::encodeName(root.root + QStringLiteral("/releases/0.2.0-9/pellavo-release.json")).constData(), &manifestFile);
      // The mask is 07777 and not 0777 so that a surviving setuid bit is seen: 04777 under the
      // narrow mask would look like plain 0777.
      EXPECT_EQ(program.st_mode & 07777, 0755u);
      EXPECT_EQ(manifestFile.st_mode & 07777, 0644u);
    } else {
      ASSERT_FALSE(staged.ok()) << c.name;
      EXPECT_EQ(staged.failure().message, c.failure) << c.name << ": " << staged.failure().detail.toStdString();
      // The list includes hidden names, so a half-unpacked staging folder fails the case just as a
      // stray file does.
      EXPECT_EQ(contents(root.root + QStringLiteral("/releases")),
                (QStringList{QStringLiteral("0.1.0-5"), QStringLiteral("0.1.0-5/bin"), QStringLiteral("0.1.0-5/bin/pellavo")})) << c.name;
    }
    // Checked for good and bad archives alike. A "../x" written from a folder inside "releases"
    // would show up in the listing above; these three look for files that got further out.
    EXPECT_FALSE(QFileInfo::exists(outside)) << c.name;
    EXPECT_FALSE(QFileInfo::exists(root.root + QStringLiteral("/x"))) << c.name;
    EXPECT_FALSE(QFileInfo::exists(root.dir.path() + QStringLiteral("/x"))) << c.name;
  }
}

// Staging compares with the running release, and equal is allowed. Build 4 of 0.1.0 is older than
// build 5, and 0.0.9 is older even with build 99, because the version is compared before the
// build.
TEST(Staging, VersionsOlderThanTheRunningOneAreRefused) {
  struct Case { const char* version; const char* build; bool ok; };
  for (const Case& c : std::vector<Case>{{"0.1.0", "5", true}, {"0.1.0", "6", true}, {"0.1.0", "4", false}, {"0.0.9", "99", false}}) {
    InstallRoot root;
    const QString v = QString::fromLatin1(c.version), b = QString::fromLatin1(c.build);
    const QString archive = root.dir.path() + QStringLiteral("/r.tar.gz");
    QFile file(archive);
    file.open(QIODevice::WriteOnly);
    file.write(releaseArchive(v, b));
    file.close();
    // The fields are filled by position, so a change to their order in StageRequest has to be
    // followed here. The empty braces at the end leave the limits at their defaults.
    StageRequest request{archive, InstallPlan{root.root}, release(v, b), release(QStringLiteral("0.1.0"), QStringLiteral("5")), kAppId,
                         {QStringLiteral("0.1.0-5")}, {}};
    const auto staged = stageRelease(request);
    EXPECT_EQ(staged.ok(), c.ok) << c.version << "-" << c.build;
    if (!c.ok) {
      // The message names the release from the archive, for example "0.1.0 (4)", so both parts are
      // filled in from the case.
      EXPECT_EQ(staged.failure().message, QStringLiteral("Arşivdeki sürüm (%1 (%2)) bu uygulamadan eski.").arg(v, b));
    }
    // The same release as the running one goes beside it, never over it.
    if (c.ok && v == QLatin1String("0.1.0") && b == QLatin1String("5")) {
      // "0.1.0-5" is taken by the running release, so the new folder gets the suffix ".2".
      EXPECT_EQ(staged.value(), QStringLiteral("0.1.0-5.2"));
      EXPECT_TRUE(QFileInfo::exists(root.executable));
    }
  }
}

TEST(Staging, EntryPathsAreCleaned) {
  struct Case { const char* raw; const char* clean; };
  // Doubled slashes, "." parts and a slash at the end are dropped. Any ".." is refused, even in
  // "a/../b", which would resolve to a place inside the folder. An empty result marks a path that
  // cannot be used, be it absolute or with nothing left after cleaning.
  for (const Case& c : std::vector<Case>{{"./bin//pellavo", "bin/pellavo"}, {"bin/./x/", "bin/x"}, {"/etc/passwd", ""},
                                         {"a/../b", ""}, {"..", ""}, {"./", ""}, {"", ""}}) {
    EXPECT_EQ(cleanEntryPath(QByteArray(c.raw)), QString::fromLatin1(c.clean)) << c.raw;
  }
}

TEST(Staging, ManifestReading) {
  // Reading back what encodeReleaseManifest wrote must give the same fields, so the writer and the
  // reader are held together here.
  EXPECT_EQ(parseReleaseManifest(manifest()), (ReleaseManifest{kAppId, QStringLiteral("0.2.0"), QStringLiteral("9"), {}}));
  // In turn: no text, an array in place of an object, a number as the app, no version, an empty
  // version, and a number as the build. A field of the wrong type fails the whole manifest and is
  // not converted.
  for (const char* bad : {"", "[]", "{\"app\":1,\"version\":\"1\"}", "{\"app\":\"a\"}", "{\"app\":\"a\",\"version\":\"\"}",
                          "{\"app\":\"a\",\"version\":\"1\",\"build\":7}"})
    EXPECT_FALSE(parseReleaseManifest(QByteArray(bad))) << bad;
  // The name alone fills the limit and the rest of the JSON goes over it. The text is otherwise
  // well formed, so its size is what gets it refused.
  EXPECT_FALSE(parseReleaseManifest("{\"app\":\"" + QByteArray(kManifestLimit, 'a') + "\",\"version\":\"1\"}"));
}

}  // namespace
}  // namespace pellavo::updater::test
