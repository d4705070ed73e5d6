#include "support/Defaults.h"
#include "support/KitLanguage.h"
#include "support/Localized.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QJsonArray>
#include <QTemporaryDir>

#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace pellavo;

namespace {

class LocalizedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Defaults::shared().remove("app.language");
    Defaults::shared().remove("AppleLanguages");
    QFile f(dir_.filePath("strings.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"Grup %lld": "Group %lld", "%@ ile %@": "%2$@ with %1$@"})");
    f.close();
    forTesting::setEnglishTablePath(dir_.filePath("strings.json"));
  }
  void TearDown() override { forTesting::setRunningLanguage("en"); }
  QTemporaryDir dir_;
};

}  // namespace

TEST_F(LocalizedTest, StoredLanguageReadsAsSupportedCode) {
  struct Case { QJsonValue stored; const char* expected; };
  const Case cases[] = {{QJsonValue::Undefined, "en"}, {"de", "en"}, {"tr", "tr"}, {"en", "en"}, {7, "en"}};
  for (const Case& c : cases) {
    (void)Defaults::shared().set("app.language", c.stored);
    EXPECT_EQ(appLanguage(), c.expected);
  }
}

TEST(DesktopLanguage, TheMessagesLocaleAndTheLanguageListChoose) {
  struct Case { std::vector<std::pair<const char*, const char*>> variables; const char* expected; };
  const Case cases[] = {
      {{}, "en"},
      {{{"LANG", "tr_TR.UTF-8"}}, "tr"},
      {{{"LANG", "tr"}}, "tr"},
      {{{"LANG", "TR_tr.utf8@euro"}}, "tr"},
      {{{"LANG", "de_DE.UTF-8"}}, "en"},
      {{{"LANG", "C.UTF-8"}}, "en"},
      // The messages' own locale comes before LANG, and LC_ALL before both.
      {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "tr_TR.UTF-8"}}, "tr"},
      {{{"LANG", "tr_TR.UTF-8"}, {"LC_MESSAGES", "en_GB.UTF-8"}}, "en"},
      {{{"LC_ALL", "tr_TR.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}}, "tr"},
      {{{"LC_ALL", "POSIX"}, {"LANG", "tr_TR.UTF-8"}}, "en"},
      // LANGUAGE's first language the studio has wins, except in the C locale.
      {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fr:tr:en"}}, "tr"},
      {{{"LANG", "tr_TR.UTF-8"}, {"LANGUAGE", "en_GB:tr"}}, "en"},
      {{{"LANG", "tr_TR.UTF-8"}, {"LANGUAGE", "de:fr"}}, "tr"},
      {{{"LANG", "C"}, {"LANGUAGE", "tr"}}, "en"},
  };
  for (const Case& c : cases) {
    QProcessEnvironment environment;
    QString shown;
    for (const auto& [name, value] : c.variables) {
      environment.insert(name, value);
      shown += QStringLiteral("%1=%2 ").arg(name, value);
    }
    EXPECT_EQ(desktopLanguage(environment), c.expected) << shown.toStdString();
  }
}

// A choice the user stored wins over the desktop's language.
TEST_F(LocalizedTest, WithoutAStoredChoiceTheDesktopsLanguageIsTheInterfaces) {
  const QByteArray before = qgetenv("LC_ALL");
  qputenv("LC_ALL", "tr_TR.UTF-8");
  EXPECT_EQ(appLanguage(), "tr");
  (void)Defaults::shared().set("app.language", "en");
  EXPECT_EQ(appLanguage(), "en");
  qputenv("LC_ALL", before);
}

TEST_F(LocalizedTest, LanguagesAreNamedInTheInterfacesLanguage) {
  struct Case { const char* code; const char* turkish; const char* english; };
  const Case cases[] = {
      {"tr", "Türkçe", "Turkish"},         {"en_US", "İngilizce", "English"},   {"de", "Almanca", "German"},
      {"pt_BR", "Portekizce", "Portuguese"}, {"es-419", "İspanyolca", "Spanish"}, {"IT", "İtalyanca", "Italian"},
      {"qq", "qq", "qq"},                  {"x1", "x1", "x1"},                  {"", "", ""},
  };
  for (const char* language : {"tr", "en"}) {
    forTesting::setRunningLanguage(language);
    for (const Case& c : cases)
      EXPECT_EQ(interfaceLanguageName(c.code), QString::fromUtf8(language == std::string("tr") ? c.turkish : c.english))
          << language << " " << c.code;
  }
}

TEST_F(LocalizedTest, UnsupportedCodeStoresNothing) {
  setAppLanguage("tr");
  setAppLanguage("fr");
  EXPECT_EQ(Defaults::shared().string("app.language"), QString("tr"));
  EXPECT_EQ(Defaults::shared().stringList("AppleLanguages"), QStringList({"tr"}));
}

TEST_F(LocalizedTest, ApplyComparesOnlyTheFirstPreferredLanguage) {
  (void)Defaults::shared().set("AppleLanguages", QJsonArray{"tr", "en"});
  forTesting::setRunningLanguage("tr");
  applyAppLanguage();
  EXPECT_EQ(Defaults::shared().stringList("AppleLanguages"), QStringList({"tr", "en"}));
  EXPECT_EQ(kitLanguage(), "tr");
  forTesting::setRunningLanguage("en");
  applyAppLanguage();
  EXPECT_EQ(Defaults::shared().stringList("AppleLanguages"), QStringList({"en"}));
  EXPECT_EQ(kitLanguage(), "en");
}

TEST_F(LocalizedTest, StringsCheckRecordsEachTextWithoutEnglishOnceInEitherLanguage) {
  struct Case { const char* language; const char* group; };
  for (const Case& c : {Case{"en", "Group 3"}, Case{"tr", "Grup 3"}}) {
    SCOPED_TRACE(c.language);
    forTesting::setRunningLanguage(c.language);
    forTesting::setStringsCheck(true);
    EXPECT_EQ(localized("Grup %lld", 3), c.group);
    EXPECT_EQ(localized("Tam Ekran"), "Tam Ekran");
    EXPECT_EQ(localized("Tam Ekran"), "Tam Ekran");
    EXPECT_EQ(localized("Ortala %lld", 2), "Ortala 2");
    EXPECT_EQ(forTesting::textsWithoutEnglish(), QStringList({"Ortala %lld", "Tam Ekran"}));
  }
  forTesting::setStringsCheck(false);
  (void)localized("Sol Alt Köşe");
  EXPECT_TRUE(forTesting::textsWithoutEnglish().isEmpty());
}

TEST_F(LocalizedTest, KitsSpeakTheInterfaceLanguageBeforeItIsApplied) {
  for (const char* language : {"en", "tr"}) {
    forTesting::followInterfaceLanguage();
    forTesting::setRunningLanguage(language);
    EXPECT_EQ(kitLanguage(), language);
  }
  setKitLanguage("en");  // a caller's own choice wins
  EXPECT_EQ(kitLanguage(), "en");
  forTesting::followInterfaceLanguage();
}

TEST_F(LocalizedTest, LookupInBothLanguages) {
  forTesting::setRunningLanguage("tr");
  EXPECT_EQ(localized("Grup %lld", 3), "Grup 3");
  setAppLanguage("en");  // takes effect only at the next start
  EXPECT_EQ(localized("Grup %lld", 3), "Grup 3");
  forTesting::setRunningLanguage("en");
  EXPECT_EQ(localized("Grup %lld", 12), "Group 12");
  EXPECT_EQ(localized("%@ ile %@", "Ada", "Can"), "Can with Ada");
  EXPECT_EQ(localized("Çeviri yok"), "Çeviri yok");  // missing key shows Turkish
  EXPECT_EQ(localized("%%%lld yüklendi", 40), "%40 yüklendi");
}

// The studio's own folders are named in the language of the session that first
// makes them, and found again under that name in the other language.
TEST_F(LocalizedTest, OwnFoldersKeepTheNameTheyWereMadeWith) {
  QFile f(dir_.filePath("folders.json"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(R"({"Projeler": "Projects"})");
  f.close();
  forTesting::setEnglishTablePath(f.fileName());
  const struct {
    const char* language;
    const char* existing;  // a folder already there, or none
    const char* expected;
  } cases[] = {
      {"en", nullptr, "Projects"},     {"tr", nullptr, "Projeler"},
      {"en", "Projeler", "Projeler"},  {"tr", "Projects", "Projects"},
      {"tr", "Projeler", "Projeler"},  {"en", "Projects", "Projects"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " / " + (c.existing ? c.existing : "-"));
    QTemporaryDir parent;
    if (c.existing) ASSERT_TRUE(QDir(parent.path()).mkdir(c.existing));
    forTesting::setRunningLanguage(c.language);
    EXPECT_EQ(localizedFolder("Projeler", parent.path()), QDir(parent.path()).filePath(c.expected));
    EXPECT_EQ(QDir(parent.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), c.existing ? 1 : 0)
        << "nothing is made";
  }
  // Both there: the session's own language wins; a file of the other name is not a folder to keep.
  QTemporaryDir parent;
  ASSERT_TRUE(QDir(parent.path()).mkdir("Projeler"));
  ASSERT_TRUE(QDir(parent.path()).mkdir("Projects"));
  forTesting::setRunningLanguage("en");
  EXPECT_EQ(localizedFolder("Projeler", parent.path()), QDir(parent.path()).filePath("Projects"));
  QTemporaryDir withFile;
  QFile other(QDir(withFile.path()).filePath("Projeler"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.close();
  EXPECT_EQ(localizedFolder("Projeler", withFile.path()), QDir(withFile.path()).filePath("Projects"));
}

// A table that cannot be read makes the lookup ask for a localized failure
// message while it holds its own lock; that must come back, not hang.
TEST_F(LocalizedTest, UnreadableTableGivesTheSourceTextAndDoesNotHang) {
  for (const char* content : std::initializer_list<const char*>{"{ not json", nullptr}) {
    const QString path = dir_.filePath(content ? "broken.json" : "missing.json");
    if (content) {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(content);
    }
    forTesting::setEnglishTablePath(path);
    forTesting::setRunningLanguage("en");
    EXPECT_EQ(localized("Grup %lld", 2), "Grup 2");
  }
}

// The resources' own tables: a count of one reads in the singular, and numbers
// are written the way the interface language writes them.
TEST(EnglishTable, CountsAndNumbersReadAsTheInterfaceLanguageWritesThem) {
  forTesting::setEnglishTablePath({});
  struct Case { const char* language; const char* key; int64_t n; const char* shown; };
  for (const Case& c : {Case{"en", "%lld sahne", 1, "1 scene"}, Case{"en", "%lld sahne", 3, "3 scenes"},
                        Case{"en", "%lld öğe", 1, "1 item"}, Case{"en", "%lld öğe", 0, "0 items"},
                        Case{"en", "%lld kişi", 1, "1 person"}, Case{"en", "%lld kişi", 2, "2 people"},
                        Case{"en", "%lld kamera bağlı", 1, "1 camera connected"},
                        Case{"en", "%lld abonelik hediye etti", 1, "gifted 1 subscription"},
                        Case{"tr", "%lld sahne", 1, "1 sahne"}, Case{"en", "%%%lld", 42, "42%"},
                        Case{"tr", "%%%lld", 42, "%42"}}) {
    forTesting::setRunningLanguage(c.language);
    EXPECT_EQ(localized(c.key, c.n), QString::fromUtf8(c.shown)) << c.language << " " << c.key << " " << c.n;
  }
  forTesting::setRunningLanguage("en");
  const QDir english(Paths::resourcesDir() + QStringLiteral("/en.lproj"));
  for (const QString& name : english.entryList({QStringLiteral("*.json")}, QDir::Files)) {
    QFile f(english.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    EXPECT_FALSE(f.readAll().contains("(s)")) << name.toStdString() << ": a count hedged with \"(s)\"";
  }
}

TEST(FormatSourceText, SpecifiersAndLocales) {
  const QLocale tr("tr_TR"), en("en_US");
  EXPECT_EQ(formatSourceText("%.1f sn", {1.25}, tr), "1,2 sn");
  EXPECT_EQ(formatSourceText("%.1f s", {1.25}, en), "1.2 s");
  EXPECT_EQ(formatSourceText("%d/%ld/%lld", {1, 2L, int64_t(1) << 40}, en), "1/2/1099511627776");
  EXPECT_EQ(formatSourceText("%@ %s", {"a", "b"}, en), "a b");
  EXPECT_EQ(formatSourceText("%05.1f|%3d", {2.5, 7}, en), "002.5|  7");
  EXPECT_EQ(formatSourceText("%@ %@", {"only"}, en), "only ");  // a missing value inserts nothing
  EXPECT_EQ(formatSourceText("100% %@", {"x"}, en), "100% x");   // a lone percent stays
}

// Runs in a child process started by the test below, so that the settings are
// made for the first time from a broken file and a broken argument.
TEST(LocalizedChild, BrokenSettingsAtFirstUse) {
  if (qgetenv("PELLAVO_LOCALIZED_CHILD").isEmpty()) GTEST_SKIP() << "only as a child process";
  const QString dir = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Pellavo";
  QDir().mkpath(dir);
  QFile f(dir + "/defaults.json");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("{ not json");
  f.close();
  (void)Defaults::shared();  // the failure it reports must not ask for the language again
  EXPECT_EQ(appLanguage(), "en");
  EXPECT_FALSE(localized("Belge okunamadı").isEmpty());
}

TEST(Localized, BrokenSettingsDoNotHangTheFirstLookup) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PELLAVO_LOCALIZED_CHILD", "1");
  env.insert("GTEST_FILTER", "LocalizedChild.*");
  child.setProcessEnvironment(env);
  // A "-key value" pair whose value is not JSON reaches the settings too.
  child.start(QCoreApplication::applicationFilePath(), {"-max_len", "{4096"});
  ASSERT_TRUE(child.waitForFinished(30000)) << "the first lookup hung";
  EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().constData();
}

// Qt's own texts (the stock dialogs' buttons) switch with the running language, back and forth; key names do not.
TEST_F(LocalizedTest, QtsOwnTextsFollowTheRunningLanguage) {
  ASSERT_NE(QCoreApplication::instance(), nullptr);
  for (const auto& [code, cancel] : {std::pair{"tr", "İptal"}, {"en", "Cancel"}, {"tr", "İptal"}}) {
    forTesting::setRunningLanguage(code);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8(cancel)) << code;
    // Keys keep the names printed on them.
    EXPECT_EQ(QCoreApplication::translate("QShortcut", "Esc"), "Esc") << code;
    EXPECT_EQ(QCoreApplication::translate("QShortcut", "Return"), "Return") << code;
  }
}

// The stock file dialog's type column names a folder in the running language
// (asked the way Qt's file icon provider asks).
TEST_F(LocalizedTest, TheFileDialogsKindOfAFolderFollowsTheRunningLanguage) {
  for (const auto& [code, folder] : {std::pair{"tr", "Klasör"}, {"en", "Folder"}}) {
    forTesting::setRunningLanguage(code);
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms"),
              QString::fromUtf8(folder))
        << code;
  }
}

TEST_F(LocalizedTest, FiguresTakeTheLanguagesDecimalSignAndNoTrailingZeros) {
  struct Case {
    double value;
    int decimals;
    const char* turkish;
    const char* english;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {5.5, 2, "5,5", "5.5"},       {64, 2, "64", "64"},           {0.125, 2, "0,13", "0.13"},
      {2.999, 2, "3", "3"},         {-0.001, 2, "0", "0"},         {-1.25, 1, "-1,3", "-1.3"},
      {12345.5, 1, "12.345,5", "12,345.5"}, {nan, 2, "—", "—"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    forTesting::setRunningLanguage("tr");
    EXPECT_EQ(localizedNumber(c.value, c.decimals), QString::fromUtf8(c.turkish));
    forTesting::setRunningLanguage("en");
    EXPECT_EQ(localizedNumber(c.value, c.decimals), QString::fromUtf8(c.english));
  }
}
