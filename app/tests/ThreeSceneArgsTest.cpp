// The "--threescene" command line: the folder, the seconds per pass, the
// documents, the 3D layer's values and the second picture.
#include "app/ThreeSceneArgs.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// Splits at single spaces and drops empty parts, so an argument in these tests cannot hold a space
// itself. Reading the text as UTF-8 keeps a value such as "küp" intact.
QStringList line(const char* text) { return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// Each row is a whole command line, program name included, with what parsing must give. Rows that
// do not run leave their other columns unchecked.
TEST(ThreeSceneArgs, Table) {
  struct Case {
    const char* args;
    bool runs;
    const char* folder;
    // 10 is the length when no usable number is given: rows without a number, with 0 and with
    // "nan" all expect it.
    double seconds;
    const char* layer;       // "" for none
    const char* background;  // "" for none
    bool two, vertical, frames;
    // 2560 with --two alone and 1080 as soon as --vertical is there, with or without --two.
    int secondWidth;  // 0 without a second picture
  };
  // When --layer is repeated the first document wins, and the second one's name is still consumed
  // as that flag's value: "--layer a.json --layer b.json 2.5" gives a.json and 2.5 seconds.
  const Case cases[] = {
      {"pellavo", false, "", 0, "", "", false, false, false, 0},
      {"pellavo --threescene", false, "", 0, "", "", false, false, false, 0},  // no folder after the flag
      {"pellavo --threescene out", true, "out", 10, "", "", false, false, false, 0},  // the folder is no number
      {"pellavo --threescene out 3", true, "out", 3, "", "", false, false, false, 0},
      {"pellavo --threescene out 0", true, "out", 10, "", "", false, false, false, 0},
      {"pellavo --threescene out --layer a.json --layer b.json 2.5", true, "out", 2.5, "a.json", "", false, false,
       false, 0},
      {"pellavo --threescene out --bg back.json --frames 4", true, "out", 4, "", "back.json", false, false, true, 0},
      {"pellavo --threescene out --two 3", true, "out", 3, "", "", true, false, false, 2560},
      {"pellavo --threescene out --two --vertical 3", true, "out", 3, "", "", true, true, false, 1080},
      {"pellavo --threescene out --vertical nan", true, "out", 10, "", "", false, true, false, 1080},
      {"pellavo --threescene out --layer", true, "out", 10, "", "", false, false, false, 0},  // flag without a value
  };
  for (const Case& c : cases) {
    const auto parsed = ThreeSceneArgs::parse(line(c.args));
    // A wrong answer here ends the whole table, because the checks below read through `parsed`.
    ASSERT_EQ(parsed.has_value(), c.runs) << c.args;
    if (!parsed) continue;
    EXPECT_EQ(parsed->folder.toStdString(), c.folder) << c.args;
    EXPECT_DOUBLE_EQ(parsed->seconds, c.seconds) << c.args;
    // An absent document becomes "" here, which is how the table writes "none".
    EXPECT_EQ(parsed->layer.value_or(QString()).toStdString(), c.layer) << c.args;
    EXPECT_EQ(parsed->background.value_or(QString()).toStdString(), c.background) << c.args;
    EXPECT_EQ(parsed->two, c.two) << c.args;
    EXPECT_EQ(parsed->vertical, c.vertical) << c.args;
    EXPECT_EQ(parsed->everyFrame, c.frames) << c.args;
    EXPECT_EQ(parsed->secondPicture() ? parsed->secondSize().width() : 0, c.secondWidth) << c.args;
  }
}

// The text after '=' decides the type: 2.5 is a number, true and false are flags, and the rest is
// text, even when empty as in "set:bos=". Comparing whole maps also catches an extra entry from
// "set:=x" or "set:yok".
TEST(ThreeSceneArgs, LayerValues) {
  const auto parsed = ThreeSceneArgs::parse(
      line("pellavo --threescene out set:hiz=2.5 set:acik=true set:kapali=false set:ad=küp set:bos= set:=x set:yok 3"));
  ASSERT_TRUE(parsed);
  const QMap<QString, KitValue> expected{{QStringLiteral("hiz"), KitValue::number(2.5)},
                                         {QStringLiteral("acik"), KitValue::flag(true)},
                                         {QStringLiteral("kapali"), KitValue::flag(false)},
                                         {QStringLiteral("ad"), KitValue::text(QStringLiteral("küp"))},
                                         {QStringLiteral("bos"), KitValue::text(QString())}};
  EXPECT_EQ(parsed->values, expected) << "a key without '=' or an empty key is skipped";
  // Index 0 is the number alternative of the value's variant, so this pins the stored type as well
  // as the amount.
  EXPECT_EQ(parsed->values.value(QStringLiteral("hiz")).value.index(), 0u) << "a decimal number is a number";
}

}  // namespace
}  // namespace pellavo
