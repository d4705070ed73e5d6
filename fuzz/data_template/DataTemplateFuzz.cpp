// Live-data templates: the first line is the template, the second the base
// path of a list row, every further line "path<TAB>value" (true/false, a
// number, else a text). A template without "{{" comes back unchanged, and the
// text before the first token is always kept. A text field shows the same
// template with names for the stream's paths, and stores it back unchanged
// unless the template itself held a name.

#include "engine/livedata/DataFormats.h"
#include "engine/livedata/DataTokenNames.h"
#include "engine/livedata/LiveSnapshot.h"

#include <cstdint>
#include <cstdlib>

using namespace pellavo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const DataFormatter formatter(QStringLiteral("tr"));
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QStringList lines = text.split(QLatin1Char('\n'));
  const QString templateText = lines.takeFirst();
  const QString base = lines.isEmpty() ? QString() : lines.takeFirst();
  DataValues values;
  for (const QString& line : lines) {
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    if (tab < 0) continue;
    const QString value = line.mid(tab + 1);
    bool number = false;
    const double x = value.toDouble(&number);
    if (value == QLatin1String("true") || value == QLatin1String("false"))
      values.insert(line.left(tab), value == QLatin1String("true"));
    else if (number)
      values.insert(line.left(tab), x);
    else
      values.insert(line.left(tab), value);
  }
  const QString filled = fillDataTemplateWith(values, templateText, base.isEmpty() ? QString() : base, 3, formatter);
  const qsizetype first = templateText.indexOf(QLatin1String("{{"));
  if (first < 0 && filled != templateText) std::abort();
  if (first >= 0 && !filled.startsWith(QStringView(templateText).left(first))) std::abort();
  if (first >= 0 && templateText.indexOf(QLatin1String("}}"), first + 2) < 0 && filled != templateText) std::abort();
  if (tokensStored(templateText) == templateText && tokensStored(tokensShown(templateText)) != templateText)
    std::abort();
  return 0;
}
