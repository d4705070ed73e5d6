/*
 * Checks the two-way translation of {{…}} tokens: tokensShown() puts a stream path's name in place
 * of the path, tokensStored() turns it back. Expected names are built through localized(), so the
 * tests hold in whichever interface language runs. The last test walks the whole path table, since
 * the way back works only if no two rows share a name.
 */
#include "engine/livedata/DataTokenNames.h"

#include "engine/livedata/StreamDataPaths.h"
#include "support/Localized.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace pellavo;
using namespace Qt::StringLiterals;

namespace {

QString name(const char* key) { return localized(key); }

TEST(DataTokenNamesTest, StreamTokensShowTheirNameAndStoreTheirPath) {
  const QString author = name("Sohbet › Yazar"), message = name("Sohbet › Mesaj"),
                viewers = name("İzleyici › Toplam"), handle = localized("Konuk %@ › Kullanıcı adı", QStringLiteral("2"));
  const struct {
    QString stored;
    QString shown;
  } cases[]{
      {u"{{yayin.sohbet.yazar}}: {{yayin.sohbet.mesaj}}"_s, u"{{"_s + author + u"}}: {{"_s + message + u"}}"_s},
      // Blanks and a format stay where the user put them.
      {u"Toplam: {{ yayin.izleyici.toplam | kisa }}"_s, u"Toplam: {{ "_s + viewers + u" | kisa }}"_s},
      {u"{{yayin.izleyici.toplam|tam}}\n{{yayin.konuk.2.kullanici}}"_s,
       u"{{"_s + viewers + u"|tam}}\n{{"_s + handle + u"}}"_s},
      // What the catalogue does not name shows as written.
      {u"{{doviz.rates.EUR}} {{yayin.yok}} {{#}} {{}} {{|tam}}"_s, u"{{doviz.rates.EUR}} {{yayin.yok}} {{#}} {{}} {{|tam}}"_s},
      {u"}} {{yayin.baslik"_s, u"}} {{yayin.baslik"_s},
      {u"{{yayin.sure}} {{yayin.baslik"_s, u"{{"_s + name("Yayın süresi") + u"}} {{yayin.baslik"_s},
      {u"{{{{yayin.sure}}}}"_s, u"{{{{yayin.sure}}}}"_s},
      {QString(), QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.toStdString());
    EXPECT_EQ(tokensShown(c.stored), c.shown);
    // The round trip must restore the text exactly, including blanks, unknown paths and unclosed
    // tokens.
    EXPECT_EQ(tokensStored(tokensShown(c.stored)), c.stored);
  }
  // The other checks follow the running catalogue; this one pins an actual English name.
  if (runningLanguage() == QLatin1String("en"))
    EXPECT_EQ(tokensShown(u"{{yayin.sohbet.yazar}}"_s), u"{{Chat › Author}}"_s);
}

TEST(DataTokenNamesTest, TypedPathsAndNamesBothStoreThePath) {
  // One token is typed as a path, the other as a name; both forms may stand in one text.
  const QString typed = u"{{yayin.son.takipci}} ve {{"_s + name("Son abone") + u"}}"_s;
  EXPECT_EQ(tokensStored(typed), u"{{yayin.son.takipci}} ve {{yayin.son.abone}}"_s);
}

// A name shared by two paths would store the user's token as the wrong path.
TEST(DataTokenNamesTest, EveryStreamPathComesBackFromItsName) {
  QSet<QString> names;
  for (const StreamDataPath& row : streamDataPaths()) {
    const QString stored = u"{{"_s + QLatin1String(row.path) + u"}}"_s;
    EXPECT_EQ(tokensShown(stored), u"{{"_s + row.shownName() + u"}}"_s) << row.path;
    EXPECT_EQ(tokensStored(tokensShown(stored)), stored) << row.path;
    EXPECT_FALSE(names.contains(row.shownName())) << row.path;
    names.insert(row.shownName());
  }
  // Twenty rows kits may name plus fourteen others; adding a row means changing this count.
  EXPECT_EQ(names.size(), 34);
}

}  // namespace
