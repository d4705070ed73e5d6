// Paths filled from live data: the first line is the path template, every
// further line the value of one more token. Whatever the values, a filled
// path stays in the template's folder or on its https host.

#include "engine/renderer/RendererServices.h"

#include <QRegularExpression>
#include <QUrl>

#include <cstdint>
#include <cstdlib>

namespace {

class LineValues : public pellavo::LiveData {
 public:
  QStringList values;
  int next = 0;
  QString fillDataTemplate(const QString&, const QString&, int) override {
    return next < values.size() ? values[next++] : QStringLiteral("—");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QStringList lines = text.split(QLatin1Char('\n'));
  const QString path = lines.takeFirst();
  LineValues values;
  values.values = lines;
  const auto filled = pellavo::fillPathTemplate(values, path);
  if (!filled || !path.contains(QLatin1String("{{"))) return 0;
  const QString prefix = path.left(path.indexOf(QLatin1String("{{")));
  if (!filled->startsWith(prefix)) std::abort();
  if (filled->contains(QLatin1String("/../")) || filled->endsWith(QLatin1String("/.."))) std::abort();
  if (prefix.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
    const QUrl url(*filled);
    const QUrl base(prefix.left(prefix.indexOf(QLatin1Char('/'), 8)));
    if (url.scheme() != QLatin1String("https") || url.host() != base.host()) std::abort();
  } else if (!prefix.startsWith(QLatin1Char('/'))) {
    std::abort();
  }
  return 0;
}
