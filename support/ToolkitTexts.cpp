#include "support/ToolkitTexts.h"

#include "support/Localized.h"
#include "support/LogLine.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace pellavo {
namespace {

// Key names stay as the keys are printed ("Esc", "Return", "Ctrl"): Qt's
// Turkish names them in words no keyboard shows ("Çıkış", "Dönüş"), in the
// menus and in every text that tells which keys to press.
// Qt's Turkish file also lacks the kinds the stock file dialog shows in its
// type column, which would read "Folder" among Turkish names.
class ToolkitTranslator : public QTranslator {
 public:
  using QTranslator::QTranslator;
  QString translate(const char* context, const char* source, const char* disambiguation, int n) const override {
    if (qstrcmp(context, "QShortcut") == 0) return {};
    QString text = QTranslator::translate(context, source, disambiguation, n);
    if (text.isEmpty() && qstrcmp(context, "QAbstractFileIconProvider") == 0) text = fileKind(source);
    return text;
  }

 private:
  static QString fileKind(const char* source) {
    static const struct {
      const char* english;
      const char* turkish;
    } kinds[] = {{"Folder", "Klasör"}, {"Drive", "Sürücü"}, {"Shortcut", "Kısayol"}, {"Unknown", "Bilinmiyor"}};
    for (const auto& kind : kinds)
      if (qstrcmp(source, kind.english) == 0) return QString::fromUtf8(kind.turkish);
    return {};
  }
};

}  // namespace

bool followRunningLanguageInToolkit() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return true;
  // Parented to the application, so it goes with it; one per application object.
  auto* translator = app->findChild<QTranslator*>(QStringLiteral("pellavoToolkitTexts"), Qt::FindDirectChildrenOnly);
  // Qt keeps a list and would hold the same translator twice; the flag says whether it is in.
  static const char* const kInstalled = "installed";
  if (runningLanguage() != QLatin1String("tr")) {
    if (translator && translator->property(kInstalled).toBool()) {
      QCoreApplication::removeTranslator(translator);
      translator->setProperty(kInstalled, false);
    }
    return true;
  }
  if (!translator) {
    translator = new ToolkitTranslator(app);
    translator->setObjectName(QStringLiteral("pellavoToolkitTexts"));
  }
  if (translator->isEmpty()) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_tr"), folder)) {
      logLine(QStringLiteral("[dil] Qt'nin Türkçe metinleri bulunamadı: ") + folder);
      return false;
    }
  }
  // Stock widgets retranslate on the language-change event this sends.
  if (!translator->property(kInstalled).toBool()) {
    QCoreApplication::installTranslator(translator);
    translator->setProperty(kInstalled, true);
  }
  return true;
}

}  // namespace pellavo
