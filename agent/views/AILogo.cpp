#include "agent/views/AILogo.h"

#include "platform/gfx/Symbols.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "support/Defaults.h"
#include "support/SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QStandardPaths>
#include <QTransform>

#include <cmath>
#include <map>

namespace pellavo {
namespace {

// Process-wide: a cache of what is decoded, compiled or loaded once and then only read, by whichever view or renderer
// asks.
std::map<AIBrand, std::optional<QIcon>>& iconCache() {
  static std::map<AIBrand, std::optional<QIcon>> cache;
  return cache;
}

QString brandKey(AIBrand brand) {
  switch (brand) {
    case AIBrand::claude: return QStringLiteral("claude");
    case AIBrand::chatgpt: return QStringLiteral("chatgpt");
    case AIBrand::device: return QStringLiteral("device");
  }
  return {};
}

std::optional<QString> desktopEntryIcon(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
  // An application entry is a few lines; a larger file is not one.
  return AILogo::desktopEntryIcon(in.read(256 * 1024));
}

std::optional<QIcon> lookUp(AIBrand brand, const Defaults& settings) {
  for (const QString& id : AILogo::applicationIds(brand, settings)) {
    // Only a plain desktop-file name: the setting must not reach other files.
    if (id.isEmpty() || id.contains(QLatin1Char('/')) || !id.endsWith(QLatin1String(".desktop"))) continue;
    const QString file = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id);
    if (file.isEmpty()) continue;
    const std::optional<QString> name = desktopEntryIcon(file);
    if (!name) continue;
    QIcon icon = QFileInfo(*name).isAbsolute() ? QIcon(*name) : QIcon::fromTheme(*name);
    if (!icon.isNull() && !icon.availableSizes().isEmpty()) return icon;
    if (!icon.isNull() && QFileInfo(*name).isAbsolute() && QFileInfo(*name).isFile()) return icon;
  }
  return std::nullopt;
}

}  // namespace

std::optional<QString> AILogo::desktopEntryIcon(const QByteArray& entry) {
  bool mainGroup = false;
  for (const QByteArray& raw : entry.split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      mainGroup = line == QLatin1String("[Desktop Entry]");
      continue;
    }
    if (mainGroup && line.startsWith(QLatin1String("Icon="))) {
      const QString value = line.mid(5).trimmed();
      if (!value.isEmpty()) return value;
    }
  }
  return std::nullopt;
}

QStringList AILogo::applicationIds(AIBrand brand, const Defaults& settings) {
  if (brand == AIBrand::device) return {};
  QJsonObject table{{QStringLiteral("claude"), QJsonArray{QStringLiteral("claude-desktop.desktop"),
                                                           QStringLiteral("claude.desktop")}},
                    {QStringLiteral("chatgpt"), QJsonArray{QStringLiteral("chatgpt.desktop"),
                                                            QStringLiteral("codex-desktop.desktop")}}};
  if (const std::optional<QJsonObject> stored = findSetting(settings, keys::aiLogoApps))
    table = *stored;
  QStringList ids;
  const QJsonValue list = table.value(brandKey(brand));
  if (!list.isArray()) return ids;
  for (const QJsonValue& id : list.toArray())
    if (id.isString()) ids << id.toString();
  return ids;
}

std::optional<QIcon> AILogo::applicationIcon(AIBrand brand, const Defaults& settings) {
  auto& cache = iconCache();
  if (auto found = cache.find(brand); found != cache.end()) return found->second;
  std::optional<QIcon> icon = lookUp(brand, settings);
  cache.emplace(brand, icon);
  return icon;
}

void AILogo::forgetIconsForTesting() { iconCache().clear(); }

const std::array<double, 12>& AILogo::sparkRays() {
  static const std::array<double, 12> rays{1.0, 0.8, 0.93, 0.76, 0.98, 0.84, 0.9, 0.78, 1.0, 0.82, 0.92, 0.79};
  return rays;
}

QPainterPath AILogo::spark(const QRectF& rect) {
  const double r = std::min(rect.width(), rect.height()) / 2;
  const double c = 0.2 * r;
  QPainterPath shape;
  shape.setFillRule(Qt::WindingFill);
  for (int i = 0; i < 12; ++i) {
    const double length = sparkRays()[i] * r;
    QPainterPath ray;
    ray.addRoundedRect(QRectF(-c / 2, -length, c, length + 0.6 * c), c / 2, c / 2);
    QTransform turn;
    turn.translate(rect.center().x(), rect.center().y());
    turn.rotateRadians(i * M_PI / 6 + 0.08);
    shape.addPath(turn.map(ray));
  }
  return shape;
}

QPainterPath AILogo::blossom(const QRectF& rect) {
  const double a = std::min(rect.width(), rect.height());
  QPainterPath shape;
  for (int k = 0; k < 6; ++k) {
    QPainterPath petal;
    petal.addRoundedRect(QRectF(-0.05 * a, -0.44 * a, 0.3 * a, 0.5 * a), 0.15 * a, 0.15 * a);
    QTransform turn;
    turn.translate(rect.center().x(), rect.center().y());
    turn.rotate(k * 60);
    shape.addPath(turn.map(petal));
  }
  return shape;
}

void AILogo::paint(QPainter& p, const QRectF& box, AIBrand brand, const QColor& primary, const Defaults* settings) {
  const double s = box.width();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath frame;
  frame.addRoundedRect(box, 0.24 * s, 0.24 * s);
  p.setClipPath(frame);
  if (const std::optional<QIcon> icon = settings ? applicationIcon(brand, *settings) : std::nullopt) {
    const double big = s * 1.24;
    const QRectF inflated(box.center().x() - big / 2, box.center().y() - big / 2, big, big);
    const int px = static_cast<int>(std::ceil(big * p.device()->devicePixelRatioF()));
    p.drawPixmap(inflated, icon->pixmap(QSize(px, px)), QRectF());
  } else {
    switch (brand) {
      case AIBrand::claude:
        p.fillRect(box, QColor::fromRgbF(0.85f, 0.47f, 0.34f));
        p.fillPath(spark(box.adjusted(0.17 * s, 0.17 * s, -0.17 * s, -0.17 * s)),
                   QColor::fromRgbF(0.99f, 0.96f, 0.93f));
        break;
      case AIBrand::chatgpt: {
        p.fillRect(box, QColor::fromRgbF(0.06f, 0.06f, 0.06f));
        QPen pen(Qt::white, 0.05 * s, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
        pen.setMiterLimit(10);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(blossom(box.adjusted(0.22 * s, 0.22 * s, -0.22 * s, -0.22 * s)));
        break;
      }
      case AIBrand::device: {
        QLinearGradient fill(box.topLeft(), box.bottomLeft());
        fill.setColorAt(0, QColor::fromRgbF(0.32f, 0.32f, 0.32f));
        fill.setColorAt(1, QColor::fromRgbF(0.18f, 0.18f, 0.18f));
        p.fillRect(box, fill);
        const double side = 0.5 * s * 1.1;
        gfx::drawSymbol(p, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side),
                        gfx::symbol("apple.intelligence"), Qt::white, gfx::UiWeight::medium);
        break;
      }
    }
  }
  p.setClipping(false);
  const QRectF inner = box.adjusted(0.25, 0.25, -0.25, -0.25);
  QColor edge = primary;
  edge.setAlphaF(0.08 * primary.alphaF());
  p.setPen(QPen(edge, 0.5));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(inner, 0.24 * s - 0.25, 0.24 * s - 0.25);
  p.restore();
}

AILogo::AILogo(AIBrand brand, double size, const Defaults& settings, QWidget* parent)
    : QWidget(parent), brand_(brand), size_(size), settings_(settings) {
  setFixedSize(sizeHint());
}

QSize AILogo::sizeHint() const {
  const int side = static_cast<int>(std::ceil(size_));
  return {side, side};
}

void AILogo::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paint(p, QRectF(0, 0, size_, size_), brand_, Palette::primary(appearanceOf(this)), &settings_);
}

}  // namespace pellavo
