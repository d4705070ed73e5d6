// What a path given to be read must be: each kind of thing a path can name,
// refused at once (a pipe with no writer would block an open) or taken.

#include "support/InputFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using namespace pellavo;

TEST(InputFile, OnlyAReadableNonEmptyRegularFileIsTaken) {
  QTemporaryDir dir;
  const QDir d(dir.path());
  const auto write = [&](const char* name, const QByteArray& bytes) {
    QFile f(d.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  write("dolu.mp4", "ftyp");
  write("bos.mp4", "");
  write("gizli.mp4", "x");
  ::chmod(QFile::encodeName(d.filePath("gizli.mp4")).constData(), 0);
  ASSERT_EQ(::mkfifo(QFile::encodeName(d.filePath("kanal")).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(d.filePath("kanal"), d.filePath("kanala-bag")));
  ASSERT_TRUE(QFile::link(d.filePath("dolu.mp4"), d.filePath("dosyaya-bag")));
  d.mkpath("klasor");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const QByteArray sockPath = QFile::encodeName(d.filePath("soket"));
  ASSERT_LT(size_t(sockPath.size()), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, sockPath.constData(), size_t(sockPath.size()));
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  const bool root = ::geteuid() == 0;  // root reads a file of mode 0 all the same
  const struct {
    QString path;
    const char* file;    // the file check's code, "" when taken
    const char* folder;  // the folder check's code
  } cases[] = {
      {d.filePath("dolu.mp4"), "", "not-folder"},
      {d.filePath("dosyaya-bag"), "", "not-folder"},
      {d.filePath("bos.mp4"), "empty", "not-folder"},
      {d.filePath("gizli.mp4"), root ? "" : "unreadable", "not-folder"},
      {d.filePath("yok.mp4"), "missing", "missing"},
      {QString(), "missing", "missing"},
      {d.filePath("kanal"), "special", "not-folder"},
      {d.filePath("kanala-bag"), "special", "not-folder"},
      {d.filePath("soket"), "special", "not-folder"},
      {QStringLiteral("/dev/zero"), "special", "not-folder"},
      {d.filePath("klasor"), "folder", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    const Result<void> file = checkInputFile(c.path);
    EXPECT_EQ(file.ok() ? QString() : file.failure().code, QString::fromLatin1(c.file));
    if (!file.ok()) EXPECT_FALSE(file.failure().message.isEmpty());
    const Result<void> folder = checkInputFolder(c.path);
    EXPECT_EQ(folder.ok() ? QString() : folder.failure().code, QString::fromLatin1(c.folder));
  }
  ::close(sock);
}
