// Child processes that really crash with the capture installed: each dies of
// its own signal and leaves one private report that reads back, whose first
// frame is the function that crashed, and which holds nothing of the
// environment, the arguments or the home folder.

#include "app/crash/CrashReport.h"
#include "app/crash/tests/CrashFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <csignal>
#include <sys/stat.h>

using namespace pellavo;
using namespace pellavo::crashtest;

namespace {

// Given to the child both as an argument and as an environment variable, so finding it in the
// report shows that one of them leaked.
const char* const kCanary = "kanarya-7f3a9c";

// The folder above the build tree: the child's image lies under it, so its
// path must show as "~/…".
QString homeAboveChild() { return QFileInfo(QStringLiteral(PELLAVO_CRASH_CHILD)).absoluteDir().absoluteFilePath(QStringLiteral("../..")); }

}  // namespace

TEST(CrashCapture, ChildrenThatCrashLeaveOneReport) {
  const struct {
    const char* how;
    int signal;
    const char* thread;  // the crashing thread's name
    bool firstFrameInChild;
  } cases[] = {
      {"null", SIGSEGV, "crash_child", true},
      {"abort", SIGABRT, "crash_child", false},  // abort's own frames in the C library come first
      {"thread", SIGSEGV, "crash-worker", true},
      {"overflow", SIGSEGV, "crash_child", true},
      {"thread-overflow", SIGSEGV, "crash-worker", true},
  };
  // Without links or ".." in it, the path can match the start of the child's image path letter by
  // letter.
  const QString home = QDir(homeAboveChild()).canonicalPath();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    QTemporaryDir state;
    // The second argument makes the child set studioRun. The child ignores the third, which is
    // there only to be searched for in the report.
    const Outcome outcome = runChild({QString::fromLatin1(c.how), QStringLiteral("studio"), QString::fromLatin1(kCanary)},
                                     {{"XDG_STATE_HOME", state.path().toStdString()},
                                      {"HOME", home.toStdString()},
                                      {"PELLAVO_CANARY", kCanary}});
    // The original signal must still end the process; a child that exited normally would leave 0
    // here.
    EXPECT_EQ(outcome.signal, c.signal);
    const QString folder = state.path() + QStringLiteral("/Pellavo/crashes");
    // In Qt's permission bits 0x0070 is the group and 0x0007 everyone else. A folder that does not
    // exist gives 0 as well; the file count below tells the two apart.
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, 0) << "the folder is private";
    // Hidden files are listed too, so a leftover dot file would raise the count.
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
    EXPECT_TRUE(files[0].startsWith(QStringLiteral("Pellavo-")) && files[0].endsWith(QStringLiteral(".ips")));
    const QString path = folder + QLatin1Char('/') + files[0];
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains(kCanary));
    // The home path must not appear in full, and the next check wants its shortened form, so a
    // report without any paths fails as well.
    EXPECT_FALSE(bytes.contains(QFile::encodeName(home) + '/'));
    EXPECT_TRUE(bytes.contains("\"~/"));

    // The fourth argument lets a development build through: the same bytes must parse with true
    // and be refused with false.
    const auto report = CrashReportFiles::parse(bytes, files[0], QDateTime::currentDateTimeUtc(), true, kAppId);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->process, QStringLiteral("crash_child"));
    EXPECT_EQ(report->version, QStringLiteral("1.2.3"));
    // A test binary lives in a build tree: only "any" keeps it.
    EXPECT_FALSE(CrashReportFiles::parse(bytes, files[0], QDateTime::currentDateTimeUtc(), false, kAppId));

    // The report is two JSON texts with a newline between them; what follows the first newline is
    // the body.
    const QJsonObject body = QJsonDocument::fromJson(bytes.mid(bytes.indexOf('\n') + 1)).object();
    EXPECT_EQ(body.value(QStringLiteral("exception")).toObject().value(QStringLiteral("number")).toInt(), c.signal);
    const QJsonObject thread = body.value(QStringLiteral("threads")).toArray().at(0).toObject();
    EXPECT_EQ(thread.value(QStringLiteral("name")).toString(), QString::fromLatin1(c.thread));
    const QJsonArray images = body.value(QStringLiteral("usedImages")).toArray();
    const QJsonArray frames = thread.value(QStringLiteral("frames")).toArray();
    ASSERT_FALSE(frames.isEmpty());
    // Frames name their image by its position in usedImages, so the child's own position is looked
    // up first.
    int childImage = -1;
    for (qsizetype i = 0; i < images.size(); ++i)
      if (images[i].toObject().value(QStringLiteral("name")).toString() == QStringLiteral("crash_child")) childImage = int(i);
    ASSERT_GE(childImage, 0);
    qsizetype first = 0;
    // For abort the C library's frames are passed over up to the first one in the child. In the
    // other cases first stays 0, so the top frame itself must be the child's.
    if (!c.firstFrameInChild)
      while (first < frames.size() && frames[first].toObject().value(QStringLiteral("imageIndex")).toInt() != childImage)
        ++first;
    ASSERT_LT(first, frames.size());
    const QJsonObject frame = frames[first].toObject();
    EXPECT_EQ(frame.value(QStringLiteral("imageIndex")).toInt(), childImage);
    // The child printed where the crashing function starts; the frame lies in it.
    const qint64 start = outcome.out.section(QLatin1Char(' '), 1).trimmed().toLongLong();
    // The child prints a line such as "offset 4660". The part after the space is where the
    // function starts, counted from the image base as imageOffset is.
    const qint64 offset = frame.value(QStringLiteral("imageOffset")).toInteger();
    // With a start of 4660, offsets from 4660 to 4916 pass.
    EXPECT_GE(offset, start) << outcome.out.toStdString();
    EXPECT_LE(offset, start + 256);
  }
}

// An exception nobody catches ends the process through abort; its report
// names what the exception said, not only the signal.
TEST(CrashCapture, AnUncaughtExceptionsReportSaysWhatItWas) {
  QTemporaryDir state;
  const Outcome outcome = runChild({QStringLiteral("throw"), QStringLiteral("studio")},
                                   {{"XDG_STATE_HOME", state.path().toStdString()},
                                    {"HOME", QDir(homeAboveChild()).canonicalPath().toStdString()}});
  EXPECT_EQ(outcome.signal, SIGABRT);
  const QString folder = state.path() + QStringLiteral("/Pellavo/crashes");
  const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
  ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
  QFile file(folder + QLatin1Char('/') + files[0]);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  const QJsonObject body = QJsonDocument::fromJson(bytes.mid(bytes.indexOf('\n') + 1)).object();
  const QJsonObject exception = body.value(QStringLiteral("exception")).toObject();
  EXPECT_EQ(exception.value(QStringLiteral("number")).toInt(), SIGABRT);
  // The child throws a std::runtime_error; the reason is a fixed prefix followed by its what()
  // text.
  EXPECT_EQ(exception.value(QStringLiteral("reason")).toString(),
            QStringLiteral("uncaught exception: cv::Exception: (-215:Assertion failed) !empty()"));
  // In this mode the child prints no offset, so the frames themselves are not compared.
  EXPECT_FALSE(body.value(QStringLiteral("threads")).toArray().isEmpty());
}

TEST(CrashCapture, OddThreadNamesAreEscaped) {
  QTemporaryDir state;
  // A quote, a backslash, a control byte, a lone 0xff that is not valid UTF-8, and the two bytes
  // of é. With the w that is 7 bytes, within the 15 that Linux allows for a thread name; a longer
  // name would not be set.
  const QByteArray name = "w\"\\\x01\xff\xc3\xa9";
  const Outcome outcome =
      runChild({QStringLiteral("thread")}, {{"XDG_STATE_HOME", state.path().toStdString()}, {"CRASH_THREAD_NAME", name.toStdString()}});
  EXPECT_EQ(outcome.signal, SIGSEGV);
  const QString folder = state.path() + QStringLiteral("/Pellavo/crashes");
  const QStringList files = QDir(folder).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  QFile file(folder + QLatin1Char('/') + files[0]);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  ASSERT_TRUE(CrashReportFiles::parse(bytes, files[0], QDateTime::currentDateTimeUtc(), true, kAppId));
  const QJsonObject body = QJsonDocument::fromJson(bytes.mid(bytes.indexOf('\n') + 1)).object();
  // Not a studio run: a child without "studio" says so.
  EXPECT_FALSE(body.value(QStringLiteral("studioRun")).toBool(true));
  // The escaped characters come back unchanged, 0xff has become U+FFFD, and é is one character
  // again.
  EXPECT_EQ(body.value(QStringLiteral("threads")).toArray().at(0).toObject().value(QStringLiteral("name")).toString(),
            QStringLiteral("w\"\\\x01\uFFFD\u00e9"));
}

// With the capture turned off the crash ends in the same signal but leaves no report. A crashes
// folder that was never made also lists as empty.
TEST(CrashCapture, OffLeavesTheSignalAlone) {
  QTemporaryDir state;
  const Outcome outcome =
      runChild({QStringLiteral("null")}, {{"XDG_STATE_HOME", state.path().toStdString()}, {"PELLAVO_CRASHREPORT", "off"}});
  EXPECT_EQ(outcome.signal, SIGSEGV);
  EXPECT_TRUE(QDir(state.path() + QStringLiteral("/Pellavo/crashes")).entryList(QDir::Files).isEmpty());
}
