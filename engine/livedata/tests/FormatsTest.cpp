/*
 * Checks how live values turn into text: numbers, dates and booleans through a DataFormatter,
 * whole templates through fillDataTemplateWith, and the step from JSON scalars to DataValue and
 * back. Several tests walk a table of cases and print the input when one fails, so a new rule
 * often needs only a new row. The Turkish and English formatters are shared between tests and
 * handed out as const; the test for relative dates builds its own, because it has to set the
 * clock. Other date results depend on the host's time zone, so parts of their expected text are
 * worked out from it.
 */
#include "engine/livedata/DataFormats.h"
#include "engine/livedata/LiveSnapshot.h"
#include "support/Localized.h"

#include <QJsonDocument>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <cmath>

using namespace pellavo;

namespace {

// Built on first use and then kept for the whole run, so the tests pay for each language once.
const DataFormatter& tr() {
  static DataFormatter f(QStringLiteral("tr"));
  return f;
}
const DataFormatter& en() {
  static DataFormatter f(QStringLiteral("en"));
  return f;
}

QString ws(const char* s) { return QString::fromUtf8(s); }

}  // namespace

TEST(DataFormats, NumbersInBothLanguages) {
  struct Case {
    double x;
    DataFormat format;
    const char* turkish;
    const char* english;
  };
  // Halves round away from zero: 1234.5 gives 1,235 and -2.5 gives -3, where rounding to even
  // would give 1,234 and -2. Percent adds the sign without multiplying, so 0.5 is 0.5%. Plain
  // shows whole numbers without decimals, 3.5 with two and 0.25 with four. The last two rows mark
  // the limit of the whole-number rule: 1e15 - 1 has no decimals, 1e15 has two. Text and date
  // formats treat a number as plain.
  const Case cases[] = {
      {12500, DataFormat::compact, "12,5\u00a0B", "12.5K"},
      {999.26, DataFormat::compact, "999,3", "999.3"},
      {1234.5, DataFormat::integer, "1.235", "1,235"},
      {12345.6, DataFormat::integer, "12.346", "12,346"},
      {-2.5, DataFormat::integer, "-3", "-3"},
      {12.5, DataFormat::two, "12,50", "12.50"},
      {3, DataFormat::two, "3,00", "3.00"},
      {42, DataFormat::percent, "%42", "42%"},
      {0.5, DataFormat::percent, "%0,5", "0.5%"},
      {12.346, DataFormat::percent, "%12,35", "12.35%"},
      {3, DataFormat::plain, "3", "3"},
      {1234, DataFormat::plain, "1.234", "1,234"},
      {3.5, DataFormat::plain, "3,50", "3.50"},
      {0.25, DataFormat::upper, "0,2500", "0.2500"},
      {-0.125, DataFormat::plain, "-0,1250", "-0.1250"},
      {1e15, DataFormat::plain, "1.000.000.000.000.000,00", "1,000,000,000,000,000.00"},
      {1e15 - 1, DataFormat::date, "999.999.999.999.999", "999,999,999,999,999"},
  };
  for (const Case& c : cases) {
    // ICU writes a no-break space before the compact unit in Turkish; either space reads the same on screen.
    QString turkish = tr().format(c.x, c.format);
    // Only compact results are evened out; in the other formats a changed space would still fail.
    if (c.format == DataFormat::compact) turkish.replace(QChar(0x202f), QChar(0xa0)).replace(u' ', QChar(0xa0));
    EXPECT_EQ(turkish, ws(c.turkish)) << c.x << " " << toString(c.format).toStdString();
    EXPECT_EQ(en().format(c.x, c.format), ws(c.english)) << c.x << " " << toString(c.format).toStdString();
  }
}

TEST(DataFormats, TextsCaseAndDates) {
  // Turkish pairs i with İ and ı with I, so the same text has a different capital form in each
  // language.
  EXPECT_EQ(tr().format(ws("izmir"), DataFormat::upper), ws("İZMİR"));
  EXPECT_EQ(en().format(ws("izmir"), DataFormat::upper), ws("IZMIR"));
  EXPECT_EQ(tr().format(ws("ISPARTA"), DataFormat::lower), ws("ısparta"));
  // Numeric formats leave texts alone.
  EXPECT_EQ(tr().format(ws("12500"), DataFormat::compact), ws("12500"));

  // Midnight UTC shows as the local day, which west of UTC is the day before.
  const QDateTime midnight(QDate(2025, 3, 5), QTime(0, 0), Qt::UTC);
  // Taken from the host's zone so that both outcomes are covered: at UTC+3 midnight is 03:00 on 5
  // March, at UTC-5 it is 19:00 on 4 March.
  const bool sameDay = midnight.toLocalTime().date() == QDate(2025, 3, 5);
  EXPECT_EQ(tr().format(ws("2025-03-05"), DataFormat::date), sameDay ? ws("5 Mart 2025") : ws("4 Mart 2025"));
  EXPECT_EQ(en().format(ws("2025-03-05"), DataFormat::date), sameDay ? ws("March 5, 2025") : ws("March 4, 2025"));
  EXPECT_EQ(en().format(ws("2025-03-05T12:00:00Z"), DataFormat::date), ws("March 5, 2025"));
  const QString local = midnight.addSecs(12 * 3600).toLocalTime().toString(QStringLiteral("HH:mm"));
  EXPECT_EQ(tr().format(ws("2025-03-05T12:00:00.250Z"), DataFormat::dateTime), ws("5 Mart 2025 ") + local);
  // A text that cannot be read as a date comes back unchanged instead of as an empty or error
  // text.
  EXPECT_EQ(tr().format(ws("5.3.2025"), DataFormat::date), ws("5.3.2025"));
  const QString long36 = ws("2025-03-05T12:00:00.250000000+03:00x");
  // Fixes the length the case is about, so that an edit to the text cannot quietly turn it into a
  // different case.
  ASSERT_EQ(long36.size(), 36);
  EXPECT_EQ(tr().format(long36, DataFormat::date), long36);
}

TEST(DataFormats, RelativeDatesInPastAndFuture) {
  DataFormatter turkish(QStringLiteral("tr"));
  // A fixed clock makes the distances exact: noon on 5 March is 48 hours back, thus 2 days, and
  // 15:00 on 7 March is 3 hours ahead.
  turkish.now = [] { return QDateTime(QDate(2025, 3, 7), QTime(12, 0), Qt::UTC); };
  EXPECT_EQ(turkish.format(ws("2025-03-05T12:00:00Z"), DataFormat::relative), ws("2 gün önce"));
  EXPECT_EQ(turkish.format(ws("2025-03-07T15:00:00Z"), DataFormat::relative), ws("3 saat sonra"));
  DataFormatter english(QStringLiteral("en"));
  english.now = turkish.now;
  EXPECT_EQ(english.format(ws("2025-03-05T12:00:00Z"), DataFormat::relative), ws("2 days ago"));
}

TEST(DataFormats, ReadingDates) {
  struct Case {
    const char* text;
    bool date;
  };
  // The text must begin with four, two and two digits joined by dashes, and they must name a real
  // day: 2025-02-30 has the right shape but fails. What follows the day may be plain words.
  const Case cases[] = {{"2025-03-05", true},
                        {"2025-03-05 and more", true},
                        {"2025-03-05T14:30:00Z", true},
                        {"2025-03-05T14:30:00.250+03:00", true},
                        {"2025-02-30", false},
                        {"5.3.2025", false},
                        {"2025-3-5", false},
                        {"x2025-03-05", false},
                        {"20250305123", false},
                        {"2025-03-", false}};
  for (const Case& c : cases) EXPECT_EQ(looksLikeDataDate(ws(c.text)), c.date) << c.text;
  // The offset is applied, not dropped: 14:30 at +03:00 is 11:30 UTC.
  EXPECT_EQ(parseDataDate(ws("2025-03-05T14:30:00+03:00")),
            QDateTime(QDate(2025, 3, 5), QTime(11, 30), Qt::UTC));
}

TEST(DataFormats, BooleansIgnoreTheFormat) {
  for (DataFormat f : allDataFormats()) {
    // Expected words come from localized() for both formatters, so the test fixes no wording of
    // its own.
    EXPECT_EQ(tr().format(true, f), localized("evet"));
    EXPECT_EQ(en().format(false, f), localized("hayır"));
  }
  EXPECT_EQ(dataFormatLabel(DataFormat::plain), localized("Olduğu gibi"));
  EXPECT_EQ(allDataFormats().front(), DataFormat::plain);
  EXPECT_EQ(allDataFormats().back(), DataFormat::relative);
}

TEST(DataTemplate, TokensRowsAndMalformedText) {
  DataValues v;
  v.insert(ws("yayin.izleyici.toplam"), 12500.0);
  v.insert(ws("sayi"), 1234.5);
  v.insert(ws("x"), 3.5);
  // This path is spelled like the format name used in {{sayi|tam}}, which lets the {{|tam}} row
  // below show which of the two is meant.
  v.insert(ws("tam"), 7.0);
  v.insert(ws("name"), ws("Genel"));
  v.insert(ws("liste.items.2.name"), ws("Üçüncü"));
  v.insert(ws("liste.items.1.fiyat"), 10.0);
  struct Case {
    const char* text;
    const char* base;
    int row;
    const char* turkish;
  };
  // An unknown or empty path gives a dash, and an opening without its closing braces is copied as
  // it stands. Format names are matched with their case: TAM is unknown, so 3.5 stays 3,50 instead
  // of being rounded. In {{|tam}} the empty part is skipped and tam is read as the path, giving 7.
  // {{#}} is the row plus one. A name is looked up below the base first and then from the top, so
  // items.0, which has none, shows Genel.
  const Case cases[] = {
      {"Toplam: {{ yayin.izleyici.toplam | kisa }}", nullptr, 0, "Toplam: 12,5\u00a0B"},
      {"{{sayi|tam}}", nullptr, 0, "1.235"},
      {"{{a}} {{b}}", nullptr, 0, "— —"},
      {"{{x|TAM}}", nullptr, 0, "3,50"},
      {"{{x|2|y}}", nullptr, 0, "3,50"},
      {"{{|tam}}", nullptr, 0, "7"},
      {"{{}}{{ }}", nullptr, 0, "——"},
      {"Başla {{x", nullptr, 0, "Başla {{x"},
      {"{{x}} ve {{y", nullptr, 0, "3,50 ve {{y"},
      {"{{#}}. {{name}}", "liste.items.2", 2, "3. Üçüncü"},
      {"{{#}}. {{name}}", "liste.items.0", 0, "1. Genel"},
      {"{{#}}", nullptr, 0, "1"},
      {"{{\tx\t}}", nullptr, 0, "3,50"},
      {"düz metin", nullptr, 0, "düz metin"},
  };
  for (const Case& c : cases) {
    QString out = fillDataTemplateWith(v, ws(c.text), c.base ? ws(c.base) : QString(), c.row, tr());
    // The ordinary space is replaced only in "5 B", because the other rows hold ordinary spaces
    // that must stay.
    out.replace(QChar(0x202f), QChar(0xa0)).replace(QStringLiteral("5 B"), QStringLiteral("5\u00a0B"));
    EXPECT_EQ(out, ws(c.turkish)) << c.text;
  }
  EXPECT_EQ(fillDataTemplateWith(v, ws("{{sayi|tam}}"), QString(), 0, en()), ws("1,235"));
}

TEST(DataValueJson, ScalarsReadAndNullFails) {
  const QJsonArray items = QJsonDocument::fromJson(R"([true, 1, "1", null, {}, []])").array();
  EXPECT_EQ(*dataValueFromJson(items[0]), DataValue(true));
  EXPECT_EQ(*dataValueFromJson(items[1]), DataValue(1.0));
  EXPECT_EQ(*dataValueFromJson(items[2]), DataValue(QStringLiteral("1")));
  // Null, an object and an array are no scalars, so each is a failure and not an empty value.
  for (int i : {3, 4, 5}) EXPECT_FALSE(dataValueFromJson(items[i]).ok()) << i;
  for (const DataValue& v : {DataValue(2.5), DataValue(ws("a")), DataValue(false)})
    EXPECT_EQ(*dataValueFromJson(dataValueToJson(v)), v);
  // NaN keeps its usual rule of being unequal to itself, so a table holding one never equals its
  // own copy.
  EXPECT_NE(DataValue(std::nan("")), DataValue(std::nan("")));
  // The type is part of the comparison, although a boolean can be read as 1 or 0.
  EXPECT_NE(DataValue(1.0), DataValue(true));
}
