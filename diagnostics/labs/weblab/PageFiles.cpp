/*
 * Turns request paths into real files inside one folder, and decides content types and permitted
 * schemes. pageFile checks the text of the name first and the resolved path afterwards, because a
 * symbolic link shows only on disk.
 */
#include "diagnostics/labs/weblab/PageFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace pellavo::WebLayerLab {

std::optional<QString> pageFile(const QString& root, const QString& urlPath) {
  if (!urlPath.startsWith(QLatin1Char('/'))) return std::nullopt;  // the empty path names the folder itself
  const QString name = urlPath == QLatin1String("/") ? QStringLiteral("index.html") : urlPath.mid(1);
  // With its first slash cut, "//etc/x" is still absolute, and QDir::filePath would return it as
  // it is, without the folder.
  if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QChar(0)) || name.contains(QLatin1Char('\\')))
    return std::nullopt;
  // Compares whole parts, so "a..b" passes while "a/../b" is refused even though it stays inside.
  for (const QString& part : name.split(QLatin1Char('/')))
    if (part == QLatin1String("..")) return std::nullopt;
  // The root is resolved too; if it were itself a link, no real file path would begin with it.
  const QString folder = QFileInfo(root).canonicalFilePath();
  if (folder.isEmpty()) return std::nullopt;
  // The real path, links followed, must still lie in the real folder.
  const QFileInfo file(QDir(folder).filePath(name));
  const QString real = file.canonicalFilePath();
  // The added slash matters: without it the folder "/srv/page" would also accept "/srv/pages/x".
  if (real.isEmpty() || !real.startsWith(folder + QLatin1Char('/'))) return std::nullopt;
  if (!QFileInfo(real).isFile()) return std::nullopt;
  return real;
}

QByteArray pageContentType(const QString& name) {
  // Only the last part counts, so the dot in "v1.2/readme" is not taken for an extension.
  const QString base = name.section(QLatin1Char('/'), -1);
  const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
  const QString extension = dot < 0 ? QString() : base.mid(dot + 1);
  if (extension == QLatin1String("js")) return "text/javascript";
  if (extension == QLatin1String("html")) return "text/html";
  return "application/octet-stream";
}

bool pageMayRequest(const QUrl& url) {
  const QString scheme = url.scheme();
  return scheme == QLatin1String(kScheme) || scheme == QLatin1String("data") || scheme == QLatin1String("blob") ||
         scheme == QLatin1String("about");
}

}  // namespace pellavo::WebLayerLab
