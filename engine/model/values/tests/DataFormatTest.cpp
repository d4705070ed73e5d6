/*
 * Checks that each data format and its stored name convert both ways, and that near misses are
 * refused.
 */
#include "engine/model/values/DataFormat.h"

#include <gtest/gtest.h>

using namespace pellavo;

TEST(DataFormat, RawValuesParseAndUnknownTextIsNone) {
  struct Case { const char* text; DataFormat format; };
  const Case cases[] = {{"", DataFormat::plain},           {"tam", DataFormat::integer},
                        {"2", DataFormat::two},            {"kisa", DataFormat::compact},
                        {"yuzde", DataFormat::percent},    {"buyuk", DataFormat::upper},
                        {"kucuk", DataFormat::lower},      {"tarih", DataFormat::date},
                        {"tarihsaat", DataFormat::dateTime}, {"once", DataFormat::relative}};
  for (const Case& c : cases) {
    EXPECT_EQ(parseDataFormat(QString::fromLatin1(c.text)), c.format) << c.text;
    EXPECT_EQ(toString(c.format), QString::fromLatin1(c.text));
  }
  // Matching is exact: capitals, a lone blank and an inner space fail. "kısa" has a dotless ı
  // where the stored name has a plain i, so these texts are read as UTF-8.
  for (const char* bad : {"TAM", "kısa", " ", "3", "tarih saat"})
    EXPECT_FALSE(parseDataFormat(QString::fromUtf8(bad))) << bad;
}
