/*
 * Turns interaction documents into side-by-side check pictures and prints one line for each. The
 * flag's entry point checks the arguments and hands stdout to the runner, which takes the .json
 * arguments in order and passes them on one at a time. A document is parsed, drawn through the
 * preview hooks, written as a JPEG and reported; a failure ends that document with its own line,
 * and the next one goes on.
 */
#include "kits/overlays/interactions/lab/FocusLab.h"

#include "kits/library/KitLibrary.h"
#include "kits/validation/KitReport.h"
#include "platform/picture/PictureRenderer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>

namespace pellavo::interaction {

namespace {

// Rounds outwards, so the result covers the given rectangle. The far edges are rounded and not the
// size: x 100.4 with width 800.2 ends at 900.6, which gives 100 to 901 and a width of 801.
QRectF integralRect(const QRectF& r) {
  const double x0 = std::floor(r.left()), y0 = std::floor(r.top());
  const double x1 = std::ceil(r.left() + r.width()), y1 = std::ceil(r.top() + r.height());
  return QRectF(x0, y0, x1 - x0, y1 - y0);
}

void focusLabDocument(const QString& path, const QString& folder, const std::function<void(const QString&)>& print,
                      const FocusLabSheets& hooks) {
  const QFileInfo info(path);
  const QString name = info.completeBaseName();
  const QString kitFolder = info.absolutePath();
  const QString packageFolder = QFileInfo(kitFolder).absolutePath();
  // Finds an asset beside the document first, then through the library in the folder above. Names
  // with a slash or ".." are refused, so a document can name plain files only.
  const InteractionItem::AssetPath assets = [kitFolder, packageFolder](const QString& asset) -> std::optional<QString> {
    if (asset.contains(QLatin1Char('/')) || asset.contains(QLatin1String(".."))) return std::nullopt;
    const QString local = QDir(kitFolder).filePath(asset);
    if (QFileInfo(local).isFile()) return local;
    return KitLibrary::assetURL(packageFolder, asset);
  };
  KitReport report;
  std::optional<std::pair<InteractionItem, QString>> parsed;
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error == QJsonParseError::NoError) {
      // An array is passed on too, so that the parser reports the wrong shape. A file that does
      // not open or is not JSON leaves the result empty.
      const QJsonValue json = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
      parsed = InteractionItem::parse(json, QStringLiteral("lab:") + name, &assets, report, true);
    }
  }
  // A document with errors is not an interaction kit, whatever the parser could make of it.
  if (!parsed || !report.errors().empty()) {
    print(name + QStringLiteral(": okunamadı ") + report.summary());
    return;
  }
  const InteractionItem& item = parsed->first;
  // Both frames are picked by caption, and the first match counts. They stay empty when the sheet
  // hook is unset.
  std::optional<Picture> eight, cover;
  if (hooks.sheet) {
    for (const auto& [label, picture] : hooks.sheet(item, parsed->second)) {
      if (!eight && label == QLatin1String("8 s")) eight = picture;
      if (!cover && label.startsWith(QLatin1String("store cover"))) cover = picture;
    }
  }
  if (!eight || !cover) {
    print(name + QStringLiteral(": çizilemedi"));
    return;
  }
  // Two halves of 960 × 540 with a gap of 16 between them: 960 + 16 + 960 = 1936. The right one
  // therefore starts at 976.
  const RectF canvas(0, 0, 1936, 540);
  const Picture left = eight->transformed(AffineTransform::scale(0.5, 0.5));
  const Picture right = cover->transformed(AffineTransform::scale(0.5, 0.5)).translated(976, 0);
  const Picture ground = Picture::color(PictureColor{0.1, 0.1, 0.11, 1}).cropped(canvas);
  const Picture sheet = left.compositedOver(right.compositedOver(ground)).cropped(canvas);
  PictureRenderer renderer(WorkingSpace::srgb, 0);
  const QImage image = renderer.renderImage(sheet, canvas);
  QImageWriter writer(QDir(folder).filePath(name + QStringLiteral(".jpg")), "jpeg");
  (void)writer.write(image);
  const QRectF box = item.place.rect(1920, 1080);
  // No framing, from an unset hook or from its answer, is printed as the whole frame.
  const std::optional<QRectF> framing = hooks.coverFraming ? hooks.coverFraming(item.place) : std::nullopt;
  print(name + QStringLiteral(": kutu ") + focusLabRect(box) + QStringLiteral(", kadraj ") +
        (framing ? focusLabRect(*framing) : QStringLiteral("bütün kare")));
}

}  // namespace

QString focusLabRect(const QRectF& rect) {
  const QRectF r = integralRect(rect);
  return QStringLiteral("(%1, %2, %3, %4)")
      .arg(r.left(), 0, 'f', 1)
      .arg(r.top(), 0, 'f', 1)
      .arg(r.width(), 0, 'f', 1)
      .arg(r.height(), 0, 'f', 1);
}

std::optional<int> runFocusLab(const QStringList& arguments, const std::function<void(const QString&)>& print,
                               const FocusLabSheets& sheets) {
  const qsizetype at = arguments.indexOf(QStringLiteral("--focuslab"));
  // The flag needs a folder and one more argument: with the flag at 1, the list must hold at least
  // 4 entries.
  if (at < 0 || arguments.size() < at + 3) return std::nullopt;
  const QString folder = arguments[at + 1];
  (void)QDir().mkpath(folder);
  for (qsizetype i = at + 2; i < arguments.size(); ++i) {
    if (!arguments[i].endsWith(QLatin1String(".json"))) continue;
    focusLabDocument(arguments[i], folder, print, sheets);
  }
  return 0;
}

std::optional<int> focusLabFlags(const CommandLine& line, const FocusLabSheets& sheets) {
  const QStringList& args = line.arguments();
  const qsizetype at = args.indexOf(QStringLiteral("--focuslab"));
  // Repeats the runner's check so that stdout's buffering is left alone when this mode was not
  // asked for.
  if (at < 0 || args.size() < at + 3) return std::nullopt;
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  return runFocusLab(
      args, [](const QString& text) { std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stdout); }, sheets);
}

}  // namespace pellavo::interaction
