#pragma once
// Which file of the page folder a "kit" address names. The folder comes from
// the command line and its page asks for the files, so both are outside
// input: a name is only ever resolved inside the folder, and one that leads
// out of it ("..", an absolute path, a symbolic link pointing elsewhere) is
// answered like a missing file.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace pellavo::WebLayerLab {

// The private scheme the page is served under, as "kit://lab/index.html".
inline constexpr char kScheme[] = "kit";

// The real path of the file `urlPath` (a URL's decoded path) names in
// `root`: "/" is "index.html", any other path loses its leading "/". None for
// a file that is missing, not a regular file, or outside the folder.
std::optional<QString> pageFile(const QString& root, const QString& urlPath);

// By the name's extension, letter case counting: "js", "html", else bytes.
QByteArray pageContentType(const QString& name);

// Whether the page may reach `url` at all: its own scheme and the in-page
// kinds (data, blob, about) only; no network and no other files.
bool pageMayRequest(const QUrl& url);

}  // namespace pellavo::WebLayerLab
