// The update and deck labs as developers run them: the studio binary on a
// private profile, headless, and the deck lab's live pairing in a real window
// on a private X server; and the model fetch against a stand-in model host.

#include "test/support/HarnessEnvironment.h"
#include "test/support/WaitUntil.h"

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

using namespace pellavo;

namespace {

struct LabRun {
  int status = -1;
  QStringList lines;
};

LabRun runStudio(const QStringList& args, QProcessEnvironment env, int seconds = 240) {
  QProcess process;
  process.setProcessEnvironment(env);
  process.start(PELLAVO_BINARY, QStringList{"-app.language", "tr"} + args);
  LabRun run;
  // The test's own events turn meanwhile: a stand-in server may answer the child.
  if (!test::waitUntil([&] { return process.state() == QProcess::NotRunning; }, seconds)) {
    process.kill();
    process.waitForFinished();
    ADD_FAILURE() << "the lab did not end: " << args.join(' ').toStdString();
    return run;
  }
  run.lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return run;
}

QProcessEnvironment offscreen(const QTemporaryDir& home) {
  QProcessEnvironment env = test::harnessEnvironment(home.path(), home.path() + "/bench", QString());
  env.insert("QT_QPA_PLATFORM", "offscreen");
  return env;
}

// Every picture a real one, each dark one with a light twin that differs.
void expectPictures(const QString& folder, int count, const QStringList& lines) {
  const QStringList files = QDir(folder).entryList({"*.png"}, QDir::Files, QDir::Name);
  EXPECT_EQ(files.size(), count);
  EXPECT_EQ(lines.filter(QRegularExpression("^yazıldı: .*\\.png \\(\\d+×\\d+\\)$")).size(), count) << lines.join('\n').toStdString();
  EXPECT_TRUE(lines.filter("çizilemedi").isEmpty());
  int pairs = 0;
  for (const QString& name : files) {
    const QImage image(QDir(folder).filePath(name));
    EXPECT_GE(image.width(), 100) << name.toStdString();
    EXPECT_GE(image.height(), 40) << name.toStdString();
    if (!name.endsWith("-koyu.png")) continue;
    QString light = name;
    light.replace("-koyu.png", "-acik.png");
    ASSERT_TRUE(files.contains(light)) << name.toStdString();
    EXPECT_NE(image, QImage(QDir(folder).filePath(light))) << name.toStdString();
    ++pairs;
  }
  EXPECT_GT(pairs, 0);
}

TEST(LabsRun, UpdateLabDrawsEveryStateDarkAndLight) {
  QTemporaryDir home;
  const QString folder = home.filePath("cikti/guncelleme");  // made with its parents
  const LabRun run = runStudio({"--updatelab", folder}, offscreen(home));
  EXPECT_EQ(run.status, 0);
  expectPictures(folder, 31, run.lines);
  EXPECT_TRUE(QFile::exists(folder + "/kapi-iniyor.png"));
  EXPECT_FALSE(QFile::exists(folder + "/kapi-iniyor-acik.png"));
}

TEST(LabsRun, DeckLabDrawsTwentyTwoPictures) {
  QTemporaryDir home;
  const QString folder = home.filePath("deck-out");
  const LabRun run = runStudio({"--decklab", folder}, offscreen(home));
  EXPECT_EQ(run.status, 0);
  expectPictures(folder, 22, run.lines);
}

// The popover's short script in a real window on a private X server: the
// frames come from the server, numbered and stamped with their time.
TEST(LabsRun, DeckLabPlaysThePairingInARealWindowAndTakesItsFrames) {
  QProcess xserver;
  xserver.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
  if (!xserver.waitForStarted(5000)) GTEST_SKIP() << "no Xvfb here";
  QByteArray number;
  while (!number.contains('\n') && xserver.waitForReadyRead(10000)) number += xserver.readAllStandardOutput();
  ASSERT_TRUE(number.contains('\n'));
  QTemporaryDir home;
  QProcessEnvironment env = test::harnessEnvironment(home.path(), home.path() + "/bench", QString());
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("DISPLAY", ":" + QString::fromLatin1(number.trimmed()));
  env.insert("PELLAVO_DECKLAB_LIVE", "1");
  const QString folder = home.filePath("canli");
  const LabRun run = runStudio({"--decklab", folder}, env, 120);
  xserver.kill();  // by its PID
  xserver.waitForFinished(5000);
  EXPECT_EQ(run.status, 0);
  const QStringList frames = QDir(folder).entryList({"kare-*.png"}, QDir::Files, QDir::Name);
  ASSERT_GE(frames.size(), 10) << run.lines.join('\n').toStdString();
  EXPECT_TRUE(run.lines.contains(QStringLiteral("kareler: %1").arg(frames.size()))) << run.lines.join('\n').toStdString();
  EXPECT_TRUE(frames.first().startsWith("kare-000-"));
  const QImage first(QDir(folder).filePath(frames.first())), last(QDir(folder).filePath(frames.last()));
  EXPECT_EQ(first.size(), QSize(320, 470));
  // The script moved the sheet from its first step to a joined phone.
  EXPECT_NE(first, last);
}

QByteArray zipOf(const QByteArray& path, const QByteArray& data) {
  QByteArray out(1 << 16, '\0');
  size_t used = 0;
  struct archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_open_memory(a, out.data(), size_t(out.size()), &used);
  archive_entry* entry = archive_entry_new();
  archive_entry_set_pathname(entry, path.constData());
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_entry_set_perm(entry, 0644);
  archive_entry_set_size(entry, data.size());
  archive_write_header(a, entry);
  archive_write_data(a, data.constData(), size_t(data.size()));
  archive_entry_free(entry);
  archive_write_close(a);
  archive_write_free(a);
  out.truncate(qsizetype(used));
  return out;
}

// The model host: one archive for every request.
class ModelHost : public QObject {
 public:
  explicit ModelHost(QByteArray body) : body_(std::move(body)) {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, s, [this, s] {
          if (!s->readAll().contains("\r\n\r\n")) return;
          s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
          s->disconnectFromHost();
        });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }
  QString base() const { return QStringLiteral("http://127.0.0.1:%1/models/").arg(server_.serverPort()); }

 private:
  QByteArray body_;
  QTcpServer server_;
};

TEST(LabsRun, ModelFetchDownloadsWhatHasADigestAndSaysYokForTheRest) {
  QFile tiny(PELLAVO_TINY_MODEL);
  ASSERT_TRUE(tiny.open(QIODevice::ReadOnly));
  const QByteArray archive = zipOf("m/face.onnx", tiny.readAll());
  ModelHost host(archive);
  QTemporaryDir home;
  QProcessEnvironment env = offscreen(home);
  env.insert("PELLAVO_MODELS", home.filePath("bundled"));  // nothing shipped: the host is asked
  const QString digest = QString::fromLatin1(QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex());
  const LabRun run = runStudio({"-models.base", host.base(), "-models.FaceLandmarks.sha256", digest, "--modelfetch"}, env);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.lines, QStringList({"rvm_mobilenetv3_1280x720_s0.375_fp16: YOK · açıldı: false",
                                    "FaceLandmarks: model.onnx · açıldı: true"}));
  // The second run finds it installed and asks nobody.
  const LabRun again = runStudio({"-models.FaceLandmarks.sha256", digest, "--modelfetch"}, env);
  EXPECT_TRUE(again.lines.contains("FaceLandmarks: model.onnx · açıldı: true")) << again.lines.join('\n').toStdString();
}

}  // namespace
