#include "support/Version.h"

#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pellavo {

namespace {

// A sign, then digits only; anything else (or an overflow) is not a number.
int64_t versionPartValue(QStringView text) {
  qsizetype i = 0;
  bool negative = false;
  if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
    negative = text[0] == u'-';
    i = 1;
  }
  if (i == text.size()) return 0;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') return 0;
    if (value > (INT64_MAX - (c - u'0')) / 10) return 0;
    value = value * 10 + (c - u'0');
  }
  return negative ? -value : value;
}

std::vector<int64_t> versionPartsOf(const QString& text) {
  std::vector<int64_t> parts;
  for (const QString& piece : text.split(QLatin1Char('.'), Qt::SkipEmptyParts)) parts.push_back(versionPartValue(piece));
  return parts;
}

}  // namespace

bool isVersionLower(const QString& a, const QString& b) {
  const std::vector<int64_t> pa = versionPartsOf(a), pb = versionPartsOf(b);
  const size_t n = std::max(pa.size(), pb.size());
  for (size_t i = 0; i < n; ++i) {
    const int64_t x = i < pa.size() ? pa[i] : 0;
    const int64_t y = i < pb.size() ? pb[i] : 0;
    if (x != y) return x < y;
  }
  return false;
}

}  // namespace pellavo
