/*
 * Replays a quiz document offline and writes what it draws as compact JSON. The loader parses the
 * document, with its assets looked up in the document's own folder, and hands back a replay that
 * has not been advanced yet. The dump then steps that replay through fixed times at 30 frames a
 * second, turns each node into a small object of short keys, and collects the objects as one array
 * per frame. Nothing reaches the disk until all the frames are built.
 */
#include "diagnostics/labs/weblab/QuizReplay.h"

#include "diagnostics/labs/weblab/LabReport.h"
#include "kits/validation/KitReport.h"
#include "support/KitLanguage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <cmath>

namespace pellavo::WebLayerLab {

using interaction::InteractionItem;
using interaction::InteractionNode;
using interaction::InteractionReplay;

// Separators of both kinds are refused, not resolved, so "a/b.png" gives none even when that file
// exists: a match is a direct entry of the folder. A directory of that name gives none too.
std::optional<QString> existingFile(const QString& name, const QString& folder) {
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String("..") ||
      name == QLatin1String("."))
    return std::nullopt;
  const QString path = QDir(folder).filePath(name);
  if (!QFileInfo(path).isFile()) return std::nullopt;
  return path;
}

std::unique_ptr<InteractionReplay> quizReplay(const QString& document) {
  const QFileInfo info(document);
  const QString folder = info.absolutePath();
  QFile file(document);
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
  if (error.error != QJsonParseError::NoError) return nullptr;
  const QJsonValue json = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
  const InteractionItem::AssetPath assets = [folder](const QString& name) { return existingFile(name, folder); };
  KitReport report;
  const auto parsed = InteractionItem::parse(json, QStringLiteral("lab:quiz"), &assets, report, true);
  if (!parsed) return nullptr;
  // The replay calls the script's start with the setting values itself.
  const QVariantMap settings = InteractionItem::settingsValues(parsed->first.settings, {});
  return InteractionReplay::create(parsed->first, parsed->second, kitLanguage(), 42, settings, true);
}

// A reader of the frames file must treat an absent key as its default. Some keys depend on others:
// a stroke colour without a positive line width is dropped, and a shadow brings its blur and
// offset along.
QJsonObject shapeDictionary(const InteractionNode& n) {
  QJsonObject o{{QStringLiteral("k"), interaction::toString(n.kind)},
                {QStringLiteral("x"), n.x},
                {QStringLiteral("y"), n.y},
                {QStringLiteral("w"), n.w},
                {QStringLiteral("h"), n.h}};
  // Widened to 64 bits first: an opaque black of 0xFF000000 is 4278190080, which a signed 32-bit
  // number cannot hold.
  auto colour = [](uint32_t c) { return QJsonValue(qint64(c)); };
  if (n.r != 0) o.insert(QStringLiteral("r"), n.r);
  if (n.fill) o.insert(QStringLiteral("f"), colour(*n.fill));
  if (n.fill2) o.insert(QStringLiteral("f2"), colour(*n.fill2));
  if (n.stroke && n.line > 0) {
    o.insert(QStringLiteral("s"), colour(*n.stroke));
    o.insert(QStringLiteral("l"), n.line);
  }
  if (n.stroke2) o.insert(QStringLiteral("s2"), colour(*n.stroke2));
  if (!n.points.empty()) {
    QJsonArray points;
    // The pairs are flattened: (1,2) and (3,4) become [1,2,3,4].
    for (const auto& [x, y] : n.points) points << x << y;
    o.insert(QStringLiteral("p"), points);
  }
  if (n.shadow) {
    o.insert(QStringLiteral("sh"), colour(*n.shadow));
    o.insert(QStringLiteral("b"), n.blur);
    o.insert(QStringLiteral("sy"), n.sy);
  }
  if (n.shine) o.insert(QStringLiteral("shine"), 1);
  if (n.dir == QLatin1String("h")) o.insert(QStringLiteral("dir"), QStringLiteral("h"));
  if (n.opacity < 0.999) o.insert(QStringLiteral("o"), n.opacity);
  if (n.rotate != 0) o.insert(QStringLiteral("rot"), n.rotate);
  if (n.kind == InteractionNode::Kind::image) o.insert(QStringLiteral("u"), n.userName.value_or(QStringLiteral("?")));
  if (n.kind == InteractionNode::Kind::text) {
    o.insert(QStringLiteral("t"), n.text);
    o.insert(QStringLiteral("sz"), n.size);
    o.insert(QStringLiteral("wt"), n.weight);
    o.insert(QStringLiteral("c"), colour(n.color));
    o.insert(QStringLiteral("al"), n.align);
  }
  return o;
}

void dumpQuiz(const QString& file, double seconds, const QString& document) {
  const auto replay = quizReplay(document);
  if (!replay) {
    printOut(QStringLiteral("yarışma yüklenemedi"));
    return;
  }
  // The small addend keeps a product that rounding left just under a whole number, such as
  // 74.99999999999999, from losing a frame. So 2.5 s gives 75 frames and 0.05 s gives 1; zero,
  // negative or non-finite lengths give 0.
  const qint64 count = std::isfinite(seconds) && seconds > 0 ? qint64(std::floor(seconds * 30 + 1e-9)) : 0;
  QJsonArray frames;
  QRect rect;
  for (qint64 i = 1; i <= count; ++i) {
    // Each time is computed from the frame number, not added up, so rounding errors do not
    // accumulate over a long dump.
    replay->advance(double(i) / 30.0, QSize(1920, 1080), std::nullopt);
    {
      // The lock is held just long enough to copy the rectangle. Each pass overwrites it, so "box"
      // holds the last frame's place.
      std::lock_guard guard(replay->placeLock);
      rect = replay->place.rect(1920, 1080);
    }
    QJsonArray shapes;
    for (const InteractionNode& node : replay->wide->nodes(replay->time)) shapes << shapeDictionary(node);
    frames << shapes;
  }
  // Without frames the loop never read the place, yet the file still needs its box.
  if (count == 0) {
    std::lock_guard guard(replay->placeLock);
    rect = replay->place.rect(1920, 1080);
  }
  const QJsonObject all{{QStringLiteral("box"), QJsonArray{rect.left(), rect.top()}},
                        {QStringLiteral("k"), 1.0},
                        {QStringLiteral("frames"), frames}};
  const QByteArray data = QJsonDocument(all).toJson(QJsonDocument::Compact);
  if (data.isEmpty()) return;
  QSaveFile out(file);
  // The save file replaces an existing one at commit; a failed open or a short write leaves the
  // earlier file as it was.
  if (out.open(QIODevice::WriteOnly) && out.write(data) == data.size()) (void)out.commit();
  printOut(QStringLiteral("%1 kare, %2 KB → %3").arg(count).arg(data.size() / 1024).arg(file));
}

}  // namespace pellavo::WebLayerLab
