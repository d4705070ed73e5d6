#include "editor/model/EditorOrder.h"

#include "support/Localized.h"

#include <QLocale>

namespace pellavo::EditorOrder {

bool textLess(const QString& a, const QString& b) {
  const QList<uint> x = a.normalized(QString::NormalizationForm_C).toUcs4();
  const QList<uint> y = b.normalized(QString::NormalizationForm_C).toUcs4();
  return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

void bySegmentStart(std::vector<std::pair<double, double>>& segments) {
  std::stable_sort(segments.begin(), segments.end(),
                   [](const auto& x, const auto& y) { return numberLess(x.first, y.first); });
}

void byText(std::vector<QString>& texts) { std::stable_sort(texts.begin(), texts.end(), textLess); }

}  // namespace pellavo::EditorOrder

namespace pellavo {

void sortFilePaths(QStringList& paths) {
  // The interface language's collation: the C locale's would compare code units and ignore digit runs.
  QCollator collator{appLocale()};
  collator.setNumericMode(true);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(paths.begin(), paths.end(),
                   [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
}

}  // namespace pellavo
