#include "support/Localized.h"
#include "support/Paths.h"
#include "support/TurkishSuffix.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace pellavo;

namespace {

using C = TurkishCase;

TEST(TurkishSuffix, EndingsFollowTheNameAsItIsSpoken) {
  struct Case {
    const char* name;
    C kind;
    const char* expected;
  };
  const Case cases[] = {
      // A final vowel takes the buffer letter; a final "o" takes the rounded vowel.
      {"Pellavo", C::genitive, "Pellavo'nun"},
      {"Pellavo", C::accusative, "Pellavo'yu"},
      {"Pellavo", C::dative, "Pellavo'ya"},
      {"Pellavo", C::locative, "Pellavo'da"},
      {"Pellavo", C::ablative, "Pellavo'dan"},
      {"Pellavo", C::instrumental, "Pellavo'yla"},
      {"Ayşe", C::genitive, "Ayşe'nin"},
      {"Ayşe", C::dative, "Ayşe'ye"},
      // After a consonant no buffer; "d" hardens after a voiceless one, the name's own letter never softens.
      {"Mehmet", C::dative, "Mehmet'e"},
      {"Mehmet", C::accusative, "Mehmet'i"},
      {"Kitap", C::locative, "Kitap'ta"},
      {"Kitap", C::ablative, "Kitap'tan"},
      {"Ahmet", C::locative, "Ahmet'te"},
      {"Ankara", C::locative, "Ankara'da"},
      {"Gül", C::genitive, "Gül'ün"},
      {"Kadıköy", C::ablative, "Kadıköy'den"},
      // Foreign names by their sound: "tch" is ç, "ck" is k, YouTube ends in "b".
      {"Twitch", C::genitive, "Twitch'in"},
      {"Twitch", C::locative, "Twitch'te"},
      {"Kick", C::genitive, "Kick'in"},
      {"Kick", C::ablative, "Kick'ten"},
      {"YouTube", C::genitive, "YouTube'un"},
      {"YouTube", C::dative, "YouTube'a"},
      {"Facebook", C::locative, "Facebook'ta"},
      {"instagram.com", C::locative, "instagram.com'da"},
      // Capitals said letter by letter, numbers by their last word.
      {"X", C::locative, "X'te"},
      {"OBS", C::dative, "OBS'ye"},
      {"Sahne 2", C::genitive, "Sahne 2'nin"},
      {"Sahne 3", C::locative, "Sahne 3'te"},
      {"Sahne 10", C::dative, "Sahne 10'a"},
      {"Bölüm 40", C::genitive, "Bölüm 40'ın"},
      {"Kamera (Arka)", C::dative, "Kamera (Arka)'ya"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(withTurkishCase(QString::fromUtf8(c.name), c.kind), QString::fromUtf8(c.expected)) << c.name;
}

TEST(TurkishSuffix, WrittenEndingsAreMadeAgainForTheInsertedName) {
  struct Case {
    const char* format;
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"%@'da Bitir", "Twitch", "Twitch'te Bitir"},
      {"%@'da Bitir", "YouTube", "YouTube'da Bitir"},
      {"%@'daki yayın bitirilsin mi?", "Kick", "Kick'teki yayın bitirilsin mi?"},
      {"%@'in ekranında soru çıktı", "Ayşe", "Ayşe'nin ekranında soru çıktı"},
      {"%@'in ekranında soru çıktı", "Mehmet", "Mehmet'in ekranında soru çıktı"},
      {"%1$@'ya ve %2$@'ya gönder", "Pellavo", "Pellavo'ya ve Pellavo'ya gönder"},
      // An ending that is not a case ending, and a name nothing can be said of, stay as written.
      {"%@'sı", "Kick", "Kick'sı"},
      {"%@'da", "🎥", "🎥'da"},
      {"%@ yayında", "Kick", "Kick yayında"},
  };
  const QLocale turkish(QStringLiteral("tr_TR"));
  for (const Case& c : cases) {
    const QString name = QString::fromUtf8(c.name);
    EXPECT_EQ(formatSourceText(QString::fromUtf8(c.format), {name, name}, turkish), QString::fromUtf8(c.expected))
        << c.format << " / " << c.name;
  }
  // The lookup itself gives the Turkish text so.
  const QString before = runningLanguage();
  forTesting::setRunningLanguage("tr");
  EXPECT_EQ(localized("%@'daki yayın bitirilsin mi?", QStringLiteral("Twitch")), "Twitch'teki yayın bitirilsin mi?");
  forTesting::setRunningLanguage(before);
  // English texts keep their apostrophes.
  EXPECT_EQ(formatSourceText("%@'s stream", {QStringLiteral("Twitch")}, QLocale(QStringLiteral("en_US"))),
            "Twitch's stream");
}

// Every "Pellavo'…" and platform name with an ending in the Turkish texts (the
// keys of the English table) is written as the endings above would write it.
TEST(TurkishSuffix, TheTextsNameThePlatformsAndTheStudioWithTheirRightEndings) {
  const QDir english(Paths::resourcesDir() + QStringLiteral("/en.lproj"));
  const QStringList files = english.entryList({QStringLiteral("*.json")}, QDir::Files);
  ASSERT_FALSE(files.isEmpty()) << english.path().toStdString();
  static const QRegularExpression named(
      QStringLiteral("\\b(Pellavo|Twitch|YouTube|Kick|Facebook|Instagram|TikTok)'([a-zçğıöşü]+)"));
  QStringList wrong;
  for (const QString& file : files) {
    QFile f(english.filePath(file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject table = QJsonDocument::fromJson(f.readAll()).object();
    for (const QString& key : table.keys())
      for (auto it = named.globalMatch(key); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const auto right = turkishEndingFor(m.captured(1), m.captured(2));
        if (right && *right != m.captured(2)) wrong << file + ": " + m.captured(0) + " → " + m.captured(1) + "'" + *right;
      }
  }
  EXPECT_TRUE(wrong.isEmpty()) << wrong.join('\n').toStdString();
}

}  // namespace
