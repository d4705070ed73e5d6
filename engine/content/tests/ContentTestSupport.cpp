/*
 * Stands in for live data and compares drawn pictures with stored ones. A test fills a TableData,
 * hands it to a renderer through servicesWith, turns the result into an image with imageOf and may
 * pass that to matchesGolden. The renderer reads the same table object the test holds, so values
 * changed between two renders show in the second.
 */
#include "engine/content/tests/ContentTestSupport.h"

#include "platform/picture/PictureRenderer.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>

namespace pellavo::contenttest {

QString TableData::fillDataTemplate(const QString& text, const QString& basePath, int row) {
  // The first group is the field; a format after "|" is matched so that it leaves the text, but it
  // is not applied.
  static const QRegularExpression token(QStringLiteral("\\{\\{([^{}|]*)(\\|[^{}]*)?\\}\\}"));
  QString out;
  qsizetype last = 0;
  auto it = token.globalMatch(text);
  while (it.hasNext()) {
    const auto m = it.next();
    out += QStringView(text).mid(last, m.capturedStart() - last);
    const QString field = m.captured(1).trimmed();
    if (field == QLatin1String("#")) {
      // Rows count from 0 and are shown from 1, so row 0 fills "{{#}}" with 1.
      out += QString::number(row + 1);
    } else {
      // Base "list.0" and field "name" read "list.0.name", the form of key that rows() writes.
      const QString path = basePath.isEmpty() ? field : basePath + QLatin1Char('.') + field;
      out += values.contains(path) ? values.value(path).toString() : QStringLiteral("—");
    }
    last = m.capturedEnd();
  }
  // The text after the last token, or the whole text when it holds none.
  out += QStringView(text).mid(last);
  return out;
}

std::optional<QVariant> TableData::value(const QString& path) {
  if (auto it = values.constFind(path); it != values.constEnd()) return *it;
  return std::nullopt;
}

std::optional<double> TableData::takeBump(const QUuid& id) {
  if (auto it = bumps.find(id); it != bumps.end()) {
    const double b = *it;
    // A bump is handed out once; if it stayed, metricPart would start its count anew on every
    // frame.
    bumps.erase(it);
    return b;
  }
  return std::nullopt;
}

void TableData::rows(const QString& source, int64_t n, const QString& prefix) {
  counts.insert(source, n);
  for (int64_t i = 0; i < n; ++i) {
    // Keys start at 0 and names at 1: prefix "P" puts "P1" under index 0.
    values.insert(source + QLatin1Char('.') + QString::number(i) + QStringLiteral(".name"), prefix + QString::number(i + 1));
  }
}

RendererServices servicesWith(const std::shared_ptr<TableData>& data) {
  RendererServices s = RendererServices::defaults();
  installRendererContent(s);
  s.liveData = data;
  return s;
}

QImage imageOf(const Picture& picture, int width, int height, QColor backdrop) {
  const QImage drawn = PictureRenderer().renderImage(picture, RectF(0, 0, width, height));
  QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
  out.fill(backdrop);
  QPainter p(&out);
  p.drawImage(0, 0, drawn);
  return out;
}

::testing::AssertionResult matchesGolden(const QImage& image, const QString& name) {
  const QString golden = QDir(QStringLiteral(PELLAVO_CONTENT_GOLDEN)).filePath(name);
  // Saved before any check, so the picture is there to look at when the comparison fails.
  image.save(QDir::temp().filePath(QStringLiteral("pellavo-") + name));
  // The comparison below still runs and reads back the file just written.
  if (qEnvironmentVariableIsSet("PELLAVO_UPDATE_GOLDEN")) {
    QDir().mkpath(QFileInfo(golden).path());
    image.save(golden);
  }
  const QImage expected = QImage(golden).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (expected.isNull()) return ::testing::AssertionFailure() << "missing golden " << golden.toStdString();
  // Must come before the loop, which reads both images at the same coordinates.
  if (expected.size() != image.size()) return ::testing::AssertionFailure() << "size differs";
  const QImage actual = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  double total = 0;
  for (int y = 0; y < actual.height(); ++y) {
    for (int x = 0; x < actual.width(); ++x) {
      const QRgb a = actual.pixel(x, y), b = expected.pixel(x, y);
      total += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) +
               std::abs(qAlpha(a) - qAlpha(b));
    }
  }
  // The mean difference per channel on the 0 to 255 scale. A 10 × 10 image has 400 channel values,
  // so a total of 400 gives 1.0 and passes, while 600 gives 1.5 and fails.
  const double mean = total / (4.0 * actual.width() * actual.height());
  if (mean < 1.5) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << name.toStdString() << ": mean difference " << mean;
}

}  // namespace pellavo::contenttest
