// Live-data tokens and paths of kit scene texts. A package is installed on
// other people's computers, so a path that only the author's own data
// sources provide shows "—" everywhere else.

#include "kits/scenes/KitScene.h"

#include "engine/livedata/StreamDataPaths.h"

namespace pellavo {

// Only an empty path is an error. A path passes silently if it is a built-in one open to kits or
// belongs to one of the scene's own sources; the rest get a warning.
void KitSceneResult::checkDataPath(const QString& path, const QString& issuePath, KitReport& report) const {
  if (path.isEmpty()) {
    KitObject::error(report, issuePath, QStringLiteral("has an empty data path"));
    return;
  }
  // A listed path without kitMayName doesn't pass here and goes on to the checks below.
  for (const StreamDataPath& row : streamDataPaths())
    if (row.kitMayName && path == QLatin1String(row.path)) return;
  // Only the first part has to match: "fx.rates.EUR" passes if a source has the key "fx", whatever
  // follows. A path of dots alone gives no parts, hence the test before first().
  const QStringList parts = path.split(QLatin1Char('.'), Qt::SkipEmptyParts);
  if (!parts.isEmpty())
    for (const DataSource& source : sources)
      if (source.key == parts.first()) return;
  if (path.startsWith(QLatin1String("yayin.")))
    KitObject::warning(report, issuePath,
                       QStringLiteral("\"%1\" is not a built-in data path; it will show \"—\". See get_guide topic "
                                      "\"data\".")
                           .arg(path));
  else
    KitObject::warning(report, issuePath,
                       QStringLiteral("\"%1\" is not built in: it only works if the user has their own data source "
                                      "with that key. A package that others install should use built-in paths.")
                           .arg(path));
}

// Checks each {{path|format}} in a text. "{{ fx.rates.EUR | 2 }}" gives the pieces "fx.rates.EUR"
// and "2": the first goes to checkDataPath, the second must be a known format.
void KitSceneResult::checkDataTokens(const QString& text, const QString& issuePath, KitReport& report) {
  if (!text.contains(QLatin1String("{{"))) return;
  features.insert(QStringLiteral("liveData"));
  const QString open = QStringLiteral("{{"), close = QStringLiteral("}}");
  qsizetype from = 0;
  while (true) {
    const qsizetype start = text.indexOf(open, from);
    if (start < 0) return;
    // Starts past the opening braces. A token that is never closed ends the scan, since nothing
    // after it can be paired.
    const qsizetype end = text.indexOf(close, start + 2);
    if (end < 0) {
      KitObject::error(report, issuePath, QStringLiteral("has \"{{\" without a closing \"}}\""));
      return;
    }
    const QString inside = text.mid(start + 2, end - start - 2);
    QStringList pieces;
    const qsizetype bar = inside.indexOf(QLatin1Char('|'));
    // Only the first bar splits, so "a|b|c" has the format "b|c", which is looked up as a whole.
    const QStringList halves = bar < 0 ? QStringList{inside} : QStringList{inside.left(bar), inside.mid(bar + 1)};
    for (QString piece : halves) {
      // An empty half is dropped, so "{{a|}}" counts as having no format.
      if (piece.isEmpty()) continue;
      qsizetype a = 0, b = piece.size();
      auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
      while (a < b && blank(piece.at(a))) ++a;
      while (b > a && blank(piece.at(b - 1))) --b;
      pieces << piece.mid(a, b - a);
    }
    // "{{}}" leaves no pieces and is reported as an empty path.
    checkDataPath(pieces.isEmpty() ? QString() : pieces.first(), issuePath, report);
    if (pieces.size() > 1 && !kitDataFormats().contains(pieces.at(1)))
      KitObject::warning(report, issuePath,
                         QStringLiteral("unknown format \"%1\" in {{…}}. Formats: tam, 2, kisa, yuzde, buyuk, kucuk, "
                                        "tarih, tarihsaat, once.")
                             .arg(pieces.at(1)));
    // Continues after the closing braces, so later tokens in the same text are checked too.
    from = end + 2;
  }
}

}  // namespace pellavo
