#pragma once
// The one catalogue of type families: the families fontconfig offers and the
// families of font files the user added to the studio (copied into our fonts
// folder and registered for this process only). Resolves a family at a weight
// and size to a concrete face through a small face-name cache that any thread
// may use; the generation counter tells text caches when fonts changed.

#include "engine/model/TextStyle.h"
#include "support/Result.h"
#include "support/SettingKey.h"

#include <QFont>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo {

class Defaults;

class FontLibrary : public QObject {
  Q_OBJECT
 public:
  struct Family {
    QString name;
    std::optional<QString> previewFont;  // a face that can show "Aa"
    bool turkish = false;                // covers all of "ğĞışŞİçÇöÖüÜ"
    bool operator==(const Family&) const = default;
  };

  // Process-wide: a cache of the system's font families, listed once for every picker and text layer.
  // Its recent families live in the settings start-up hands it (keepRecentsIn); until then, for this run only.
  static FontLibrary& shared();
  // A library over its own fonts folder whose recent families are kept under
  // `recentsKey` in `settings`; without settings they last for this run only.
  FontLibrary(QString fontsFolder, MadeKey<QStringList> recentsKey, Defaults* settings);

  // The settings the recent families are read from now and kept in from now on.
  void keepRecentsIn(Defaults& settings);

  const std::vector<Family>& system() const { return system_; }
  const std::vector<Family>& uploaded() const { return uploaded_; }
  const QStringList& recents() const { return recents_; }
  const QHash<QString, QStringList>& files() const { return files_; }
  bool loaded() const { return loaded_; }
  void setLoaded(bool on) { loaded_ = on; }

  void registerUserFonts();
  void reload();
  // The families found in the files, file by file. A failure stops at that
  // file; files before it stay added, and the face cache is reset anyway.
  Result<QStringList> importFonts(const QStringList& paths);
  // Deletes every added file that provides the family; answers the files
  // that could not be deleted (they are unregistered all the same).
  QStringList remove(const QString& family);
  void noteRecent(const QString& family);
  QString fontsFolder() const;

  // The file types offered when the user picks font files to add.
  static QStringList importPatterns();
  static QStringList familyNames(const QString& file);

  // Any thread.
  static std::optional<QFont> font(const QString& family, TextStyle::Weight weight, double pixelSize);
  static std::optional<QString> faceName(const QString& family, TextStyle::Weight weight);
  static int64_t generation();
  // Face resolutions done since start (tests see that the cache holds).
  static int64_t resolutions();
  static void resetFaceCache();

  // The interface family where the original used the system font.
  static QString systemFamily() { return QStringLiteral("Inter"); }
  static QFont systemFont(double pixelSize, TextStyle::Weight weight);
  // A font from a face name of faceName(), at a pixel size.
  static QFont faceFont(const QString& face, double pixelSize);

 signals:
  void changed();

 private:
  Family makeFamily(const QString& name) const;
  void writeRecents();

  QString folder_;
  MadeKey<QStringList> recentsKey_;
  Defaults* settings_;
  std::vector<Family> system_;
  std::vector<Family> uploaded_;
  QStringList recents_;
  QHash<QString, QStringList> files_;
  QHash<QString, int> registered_;  // file → application font id
  bool loaded_ = false;
};

// The platform weight of a style weight.
QFont::Weight qtWeight(TextStyle::Weight weight);

}  // namespace pellavo
