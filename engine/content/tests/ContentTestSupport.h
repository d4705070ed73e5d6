#pragma once
// Fixtures of the content tests: live data from a table, a renderer with the
// drawn kinds installed, and golden pictures.

#include "engine/content/DrawnContent.h"
#include "engine/renderer/tests/RendererTestSupport.h"

#include <QImage>

namespace pellavo::contenttest {

// Values by data path; "{{field}}" in a row template reads base + "." + field.
class TableData : public LiveData {
 public:
  QHash<QString, QVariant> values;
  QHash<QString, int64_t> counts;
  QHash<QUuid, double> bumps;

  QString fillDataTemplate(const QString& text, const QString& basePath, int row) override;
  std::optional<QVariant> value(const QString& path) override;
  int64_t count(const QString& path) override { return counts.value(path, 0); }
  std::optional<double> takeBump(const QUuid& id) override;
  // n rows under `source`, each with field "name" = prefix + index.
  void rows(const QString& source, int64_t n, const QString& prefix = QStringLiteral("Satır "));
};

RendererServices servicesWith(const std::shared_ptr<TableData>& data);

// Draws the picture over (0, 0, width, height) on a plain backdrop.
QImage imageOf(const Picture& picture, int width, int height, QColor backdrop = QColor(0, 0, 0, 0));
// Compares with a golden PNG in tests/golden (written when PELLAVO_UPDATE_GOLDEN
// is set); also leaves a copy in the temporary folder for a person to look at.
::testing::AssertionResult matchesGolden(const QImage& image, const QString& name);

}  // namespace pellavo::contenttest
