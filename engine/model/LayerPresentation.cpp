/*
 * Turns scene model values into what an interface shows, and brings picked media files into the
 * support folder. Symbol names and titles come from plain case-by-case lookups that keep no state,
 * so they can be called in any order. The media functions share one folder path and one naming
 * scheme: importing writes an eight-digit prefix and a hyphen before the file name, and the
 * display name is found by taking that prefix off again. A change to the prefix on one side has to
 * be made on the other too.
 */
#include "engine/model/LayerPresentation.h"

#include "engine/model/Layer.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>


namespace pellavo {

namespace {

struct Symbols {
  const char* outline;
  const char* filled;
};

// A kind that matches no test ends at the cube pair, which is how a Three layer gets its symbols.
// A newly added kind would also show as a cube, with no compile error, until it has its own test
// here.
Symbols symbolsOf(const Layer& layer) {
  const LayerKind::Value& v = layer.kind.value;
  if (std::holds_alternative<LayerKind::Source>(v))
    return layer.isScreenCapture() ? Symbols{"macwindow", "display"} : Symbols{"video", "video.fill"};
  if (std::holds_alternative<LayerKind::Image>(v)) return {"photo", "photo"};
  if (std::holds_alternative<LayerKind::Text>(v)) return {"textformat", "textformat"};
  if (std::holds_alternative<LayerKind::Shape>(v)) return {"square", "rectangle.fill"};
  if (std::holds_alternative<LayerKind::Ticker>(v))
    return {"text.line.first.and.arrowtriangle.forward", "text.line.first.and.arrowtriangle.forward"};
  if (std::holds_alternative<LayerKind::Clock>(v)) return {"clock", "clock"};
  if (std::holds_alternative<LayerKind::List>(v)) return {"list.bullet", "list.bullet.rectangle"};
  if (const auto* m = std::get_if<LayerKind::Metric>(&v)) {
    switch (m->metric.display) {
      case Metric::Display::number: return {"number", "number.square"};
      case Metric::Display::bar: return {"chart.bar", "chart.bar.fill"};
      case Metric::Display::ring: return {"circle.dashed", "circle.dashed"};
    }
  }
  if (std::holds_alternative<LayerKind::Chat>(v))
    return {"bubble.left.and.bubble.right", "bubble.left.and.bubble.right.fill"};
  if (std::holds_alternative<LayerKind::Caption>(v)) return {"captions.bubble", "captions.bubble.fill"};
  return {"cube", "cube.fill"};
}

}  // namespace

QString Layer::symbolName() const { return QString::fromLatin1(symbolsOf(*this).outline); }
QString Layer::filledSymbolName() const { return QString::fromLatin1(symbolsOf(*this).filled); }

// The switch has no default, so a compiler can warn when a new look lacks a title. The return
// after it gives an empty string for a value outside the enumeration; the other title functions
// follow the same pattern.
QString title(CaptionBox::Look look) {
  switch (look) {
    case CaptionBox::Look::box: return localized("Şerit");
    case CaptionBox::Look::clean: return localized("Sade");
    case CaptionBox::Look::highlight: return localized("Vurgulu");
  }
  return {};
}

QString title(DataList::Layout layout) {
  switch (layout) {
    case DataList::Layout::vertical: return localized("Alt alta");
    case DataList::Layout::horizontal: return localized("Yan yana");
    case DataList::Layout::grid: return localized("Izgara");
    case DataList::Layout::rotate: return localized("Sırayla");
    case DataList::Layout::ticker: return localized("Kayan");
  }
  return {};
}

QString title(Metric::Display display) {
  switch (display) {
    case Metric::Display::number: return localized("Sayı");
    case Metric::Display::bar: return localized("Hedef çubuğu");
    case Metric::Display::ring: return localized("Halka");
  }
  return {};
}

QString title(PartStyle::Enter enter) {
  switch (enter) {
    case PartStyle::Enter::rise: return localized("Yüksel");
    case PartStyle::Enter::slide: return localized("Kay");
    case PartStyle::Enter::pop: return localized("Patla");
  }
  return {};
}

// A pack that is set wins over the look and is returned as it stands. The final return gives an
// out-of-range look the same pack as cards.
QString ChatBox::lookPackID() const {
  if (pack) return *pack;
  switch (look) {
    case Look::cards: return QStringLiteral("builtin:chat/kart");
    case Look::bubbles: return QStringLiteral("builtin:chat/balon");
    case Look::clean: return QStringLiteral("builtin:chat/sade");
  }
  return QStringLiteral("builtin:chat/kart");
}

// The weights add up to 1, so white gives 1 and pure red 0.2126. Components are weighted as passed
// in, with no gamma conversion.
double luminance(double r, double g, double b) { return 0.2126 * r + 0.7152 * g + 0.0722 * b; }

namespace {
// Only builds the path and creates nothing, so asking for a display name has no effect on the
// disk.
QString mediaFolderPath() { return Paths::supportDir() + QStringLiteral("/Media"); }
}  // namespace

QString mediaFolder() {
  const QString folder = mediaFolderPath();
  // A folder that cannot be made shows up as the failed copy that follows.
  Paths::ensureFolder(folder);
  return folder;
}

Result<QString> importMediaFile(const QString& path) {
  const QString folder = mediaFolder();
  const QString fileName = QFileInfo(path).fileName();
  // A UUID's text starts with eight hex digits before its first hyphen, so left(8) takes just
  // those. Upper case matters because Qt writes them in lower case and pickedFileName matches only
  // A-F.
  const QString prefix = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(8);
  const QString target = folder + QLatin1Char('/') + prefix + QLatin1Char('-') + fileName;
  QFile source(path);
  // QFile::copy does not overwrite, so a name already taken counts as a failure.
  if (!source.copy(target)) {
    const QString reason = source.errorString();
    logLine(QStringLiteral("[sahne] ortam dosyası kopyalanamadı: %1: %2").arg(fileName, reason));
    return makeFailure(localized("Dosya kopyalanamadı: %@", fileName), QStringLiteral("io"), reason);
  }
  return target;
}

QString pickedFileName(const QString& path) {
  const QFileInfo file(path);
  const QString name = file.fileName();
  static const QRegularExpression prefix(QStringLiteral("^[0-9A-F]{8}-(.+)$"));
  const QRegularExpressionMatch match = prefix.match(name);
  // Both the name and the folder must match: "3F2A91BC-logo.png" becomes "logo.png" inside the
  // media folder but keeps its full name elsewhere.
  if (!match.hasMatch() || file.absolutePath() != QFileInfo(mediaFolderPath()).absoluteFilePath()) return name;
  return match.captured(1);
}

}  // namespace pellavo
