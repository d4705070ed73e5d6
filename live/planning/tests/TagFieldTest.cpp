/*
 * Checks how typed text turns into a list of tags. The static committed() is tested alone with a
 * table of cases, then a real field is driven through setText, Return, loss of focus and chip
 * removal. The callback given to the field stores the latest list in seen, which the tests compare
 * after each step. The last test shows a window and runs the event loop, because it depends on
 * real focus changes.
 */
#include "live/planning/TagField.h"
#include "test/support/WaitUntil.h"

#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// Makes distinct tags from etiket1 up to the given number, used to come close to the limit of
// fifteen.
QStringList numbered(int n) {
  QStringList out;
  for (int i = 1; i <= n; ++i) out.append(QStringLiteral("etiket%1").arg(i));
  return out;
}

TEST(TagField, CommitCleansSplitsSkipsRepeatsAndStopsAtFifteen) {
  struct Case {
    const char* name;
    QStringList before;
    QString typed;
    QStringList after;
  };
  const Case cases[] = {
      {"comma and double comma", {}, "oyun, sohbet,,müzik", {"oyun", "sohbet", "müzik"}},
      {"number sign and double space", {}, "#canlı  yayın", {"canlı yayın"}},
      {"other letter case is a repeat", {"Oyun"}, "oYUN", {"Oyun"}},
      {"a repeat inside one commit", {}, "a,A,b", {"a", "b"}},
      {"only signs, blanks and commas", {"x"}, "# , ##,  ,", {"x"}},
      {"line breaks and tabs become one blank", {}, "  uzun\n\tisim  ", {"uzun isim"}},
      {"fourteen take one more only", numbered(14), "on beş, on altı", numbered(14) << "on beş"},
      {"fifteen take none", numbered(15), "yeni", numbered(15)},
  };
  // The case name is printed on failure, since one loop runs the whole table.
  for (const Case& c : cases) EXPECT_EQ(TagField::committed(c.before, c.typed), c.after) << c.name;
}

TEST(TagField, EachCommaCommitsWhileTypingAndReturnKeepsTheFieldOpen) {
  QStringList seen;
  TagField field({}, [&](const QStringList& tags) { seen = tags; });
  ASSERT_NE(field.field(), nullptr);
  EXPECT_EQ(field.field()->placeholderText(), QStringLiteral("Ekle, Enter'a bas"));
  EXPECT_EQ(field.field()->width(), 150);
  field.setText(QStringLiteral("bir,"));
  EXPECT_EQ(seen, QStringList{"bir"});
  EXPECT_EQ(field.text(), QString());
  // One comma commits the whole text, the part after it included: both tags arrive and the field
  // is left empty. With tags present the field also gets the shorter hint and width.
  field.setText(QStringLiteral("iki, üç"));
  EXPECT_EQ(seen, (QStringList{"bir", "iki", "üç"}));
  EXPECT_EQ(field.field()->placeholderText(), QStringLiteral("Ekle"));
  EXPECT_EQ(field.field()->width(), 90);
  // Plain Unicode case folding does not match the dotted capital İ with i, so this repeat is only
  // found by a comparison that knows the Turkish letters.
  field.field()->setText(QStringLiteral("BİR"));
  emit field.field()->returnPressed();
  EXPECT_EQ(seen, (QStringList{"bir", "iki", "üç"})) << "a repeat in other letter case adds nothing";
  EXPECT_EQ(field.text(), QString());
}

TEST(TagField, TheFieldLeavesAtFifteenAndComesBackWhenAChipGoes) {
  QStringList seen;
  TagField field(numbered(14), [&](const QStringList& tags) { seen = tags; });
  // Fourteen tags plus "a" reach the limit, so "b" is dropped and the input is taken away: field()
  // returns null until a tag is removed.
  field.setText(QStringLiteral("a, b"));
  EXPECT_EQ(seen.size(), 15);
  EXPECT_EQ(seen.last(), QStringLiteral("a"));
  EXPECT_EQ(field.field(), nullptr);
  field.remove(QStringLiteral("etiket3"));
  EXPECT_EQ(seen.size(), 14);
  EXPECT_NE(field.field(), nullptr);
}

TEST(TagField, RemovingTakesEveryExactCopyButNotOtherLetterCase) {
  QStringList seen;
  // A list handed in is shown as it is, repeats included.
  TagField field({"Oyun", "oyun", "Oyun"}, [&](const QStringList& tags) { seen = tags; });
  EXPECT_EQ(field.tags().size(), 3);
  // Removal compares exactly, unlike adding, where other letter case counts as a repeat.
  field.remove(QStringLiteral("Oyun"));
  EXPECT_EQ(seen, QStringList{"oyun"});
}

TEST(TagField, LeavingTheFieldCommitsWhatWasTyped) {
  QStringList seen;
  QWidget window;
  auto* field = new TagField({}, [&](const QStringList& tags) { seen = tags; }, &window);
  auto* other = new QLineEdit(&window);
  other->move(0, 60);
  window.show();
  QApplication::setActiveWindow(&window);
  field->field()->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(field->focused());
  field->field()->setText(QStringLiteral("yarım"));
  // Moving the focus is the only trigger here: no comma and no Return was typed.
  other->setFocus();
  ASSERT_TRUE(test::waitUntil([&] { return !seen.isEmpty(); }));
  EXPECT_EQ(seen, QStringList{"yarım"});
  EXPECT_FALSE(field->focused());
}

}  // namespace
}  // namespace pellavo
