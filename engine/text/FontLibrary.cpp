/*
 * Keeps the lists of installed and added font families and turns a family, weight and pixel size
 * into a QFont. A face travels as one string: faceName() scores a family's styles, font()
 * remembers the winner by family and weight, and faceFont() builds the font from it. Adding or
 * removing files changes Qt's font database, so those paths empty the face cache before they
 * rebuild the lists. The face cache is shared by the whole process under a mutex; the lists and
 * recents take no lock.
 */
#include "engine/text/FontLibrary.h"

#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/Paths.h"
#include "support/SettingsKeys.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QJsonArray>
#include <QRawFont>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace pellavo {

namespace {

// The lock guards all the fields. An empty string in `faces` records that no face was found,
// `generation` rises each time the cache is emptied, and `resolutions` counts the searches made by
// faceName().
struct FaceCache {
  std::mutex lock;
  QHash<QString, QString> faces;
  int64_t generation = 0;
  int64_t resolutions = 0;
};

// Process-wide: a cache of what is decoded, compiled or loaded once and then only read, by whichever view or renderer
// asks.
FaceCache& faceCache() {
  static FaceCache cache;
  return cache;
}

// Indexes the name table by the enumerator's value, so the two must keep the same order.
const char* weightName(TextStyle::Weight w) { return EnumText<TextStyle::Weight>::names[static_cast<size_t>(w)]; }

// Targets on the weight-trait scale (-1 … 1, regular 0).
double weightTarget(TextStyle::Weight w) {
  switch (w) {
    case TextStyle::Weight::regular: return 0.0;
    case TextStyle::Weight::medium: return 0.23;
    case TextStyle::Weight::semibold: return 0.3;
    case TextStyle::Weight::bold: return 0.4;
    case TextStyle::Weight::heavy: return 0.56;
  }
  return 0.3;
}

// fontconfig weights (Qt's 100 … 900) on the same trait scale.
double weightTrait(int qtWeight) {
  static const std::pair<int, double> table[] = {{100, -0.8}, {200, -0.6}, {300, -0.4}, {400, 0.0}, {500, 0.23},
                                                 {600, 0.3},  {700, 0.4},  {800, 0.56}, {900, 0.62}};
  // Handling the low end here guarantees that every later entry has a lower neighbour to
  // interpolate from.
  if (qtWeight <= 100) return -0.8;
  for (size_t i = 1; i < std::size(table); ++i) {
    if (qtWeight <= table[i].first) {
      const auto [w0, t0] = table[i - 1];
      const auto [w1, t1] = table[i];
      // A weight between two entries is interpolated: 450 lies halfway from 400 to 500 and gives
      // 0.115.
      return t0 + (t1 - t0) * (qtWeight - w0) / double(w1 - w0);
    }
  }
  return 0.62;
}

// The width trait from the style name: fontconfig exposes no width through Qt.
double widthTrait(const QString& style) {
  const QString s = style.toLower();
  if (s.contains(QLatin1String("ultra condensed")) || s.contains(QLatin1String("extra condensed"))) return -0.4;
  // The longer names must be tested before plain "condensed", which they contain; otherwise a semi
  // condensed face would get -0.2 instead of -0.1.
  if (s.contains(QLatin1String("semi condensed")) || s.contains(QLatin1String("semicondensed"))) return -0.1;
  if (s.contains(QLatin1String("condensed")) || s.contains(QLatin1String("narrow")) ||
      s.contains(QLatin1String("compressed")))
    return -0.2;
  // Tested before "expanded" for the same reason.
  if (s.contains(QLatin1String("semi expanded"))) return 0.1;
  if (s.contains(QLatin1String("expanded")) || s.contains(QLatin1String("extended")) ||
      s.contains(QLatin1String("wide")))
    return 0.2;
  return 0;
}

// Qt's italic() leaves out oblique faces, which slant all the same.
bool slanted(const QString& family, const QString& style) {
  return QFontDatabase::italic(family, style) || style.contains(QLatin1String("Oblique"), Qt::CaseInsensitive) ||
         style.contains(QLatin1String("Italic"), Qt::CaseInsensitive);
}

// faceFont() splits at the first tab, so a family name must not contain one.
QString faceText(const QString& family, const QString& style) { return family + QLatin1Char('\t') + style; }

const QString kTurkish = QStringLiteral("ğĞışŞİçÇöÖüÜ");

QStringList sortedNames(QStringList names) {
  QCollator collator(QLocale::system());
  // Numbers inside names compare by value, so "Font 2" comes before "Font 10".
  collator.setNumericMode(true);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
  return names;
}

// A symbol font answers for the letters too, with its own pictures in their
// place: its "a" is the very glyph of a Greek letter, an arrow, a
// mathematical sign or a dingbat, which no font of letters shares.
bool lettersAreSymbols(const QRawFont& raw) {
  // Built once. The ranges all lie below 0x10000, so each sign fits in one QChar.
  static const QString symbols = [] {
    QString s;
    for (const auto& [from, to] : {std::pair{0x0391, 0x03C9}, std::pair{0x2190, 0x22FF}, std::pair{0x2600, 0x27BF}})
      for (char32_t c = char32_t(from); c <= char32_t(to); ++c) s += QChar(char16_t(c));
    return s;
  }();
  const QList<quint32> letter = raw.glyphIndexesForString(QStringLiteral("a"));
  // Glyph 0 stands for a missing character. Without this test a font lacking both the letter and
  // some of the signs would match itself through 0.
  if (letter.size() != 1 || letter[0] == 0) return false;
  return raw.glyphIndexesForString(symbols).contains(letter[0]);
}

// The same family from two foundries is listed twice, as "C059 [urw]" and
// "C059 [UKWN]"; a family is named alone everywhere else in the studio.
QString withoutFoundry(const QString& name) {
  if (!name.endsWith(QLatin1Char(']'))) return name;
  const qsizetype open = name.lastIndexOf(QStringLiteral(" ["));
  // "C059 [urw]" becomes "C059"; a name with nothing before the bracket stays whole rather than
  // becoming empty.
  return open > 0 ? name.left(open) : name;
}

}  // namespace

QFont::Weight qtWeight(TextStyle::Weight weight) {
  switch (weight) {
    case TextStyle::Weight::regular: return QFont::Normal;
    case TextStyle::Weight::medium: return QFont::Medium;
    case TextStyle::Weight::semibold: return QFont::DemiBold;
    case TextStyle::Weight::bold: return QFont::Bold;
    case TextStyle::Weight::heavy: return QFont::ExtraBold;
  }
  return QFont::DemiBold;
}

FontLibrary& FontLibrary::shared() {
  // Never deleted, so it lasts to the end of the process. It starts without settings, which keeps
  // recents in memory only until keepRecentsIn() is called.
  static FontLibrary* library =
      new FontLibrary(QDir(Paths::supportDir()).filePath(QStringLiteral("Fonts")), {keys::recentFonts.key(), {}}, nullptr);
  return *library;
}

FontLibrary::FontLibrary(QString fontsFolder, MadeKey<QStringList> recentsKey, Defaults* settings)
    : folder_(std::move(fontsFolder)), recentsKey_(std::move(recentsKey)), settings_(settings) {
  if (settings_) recents_ = readSetting(*settings_, recentsKey_);
}

// The stored list replaces any recents noted so far, so this belongs before the first
// noteRecent(). Only the address is kept: the settings must outlive the library.
void FontLibrary::keepRecentsIn(Defaults& settings) {
  settings_ = &settings;
  recents_ = readSetting(settings, recentsKey_);
  emit changed();
}

QString FontLibrary::fontsFolder() const {
  // Each call makes sure the folder exists, so callers can write into it straight away.
  QDir().mkpath(folder_);
  return folder_;
}

QStringList FontLibrary::importPatterns() {
  return {QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.ttc"), QStringLiteral("*.woff"),
          QStringLiteral("*.woff2")};
}

QStringList FontLibrary::familyNames(const QString& file) {
  // Registering is the one way Qt reads every face of a collection; a file
  // that was not registered before is unregistered again.
  const int id = QFontDatabase::addApplicationFont(file);
  // An empty list is how importFonts() learns that a file is not a readable font.
  if (id < 0) return {};
  QStringList names;
  for (const QString& name : QFontDatabase::applicationFontFamilies(id)) {
    if (!names.contains(name)) names.append(name);
  }
  QFontDatabase::removeApplicationFont(id);
  return names;
}

void FontLibrary::registerUserFonts() {
  const QDir dir(folder_);
  for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
    // The filter lets in files hidden by attribute; names that begin with a dot are still left
    // out.
    if (info.fileName().startsWith(QLatin1Char('.'))) continue;
    const QString path = info.absoluteFilePath();
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0) continue;
    registered_.insert(path, id);
    QStringList names;
    for (const QString& name : QFontDatabase::applicationFontFamilies(id)) {
      // Names are kept unique so that the file is listed once under each family below.
      if (!names.contains(name)) names.append(name);
    }
    for (const QString& name : names) files_[name].append(path);
  }
  resetFaceCache();
  // Rebuilding opens a raw font for every family, so it is skipped while the lists have not been
  // loaded.
  if (loaded_) reload();
}

FontLibrary::Family FontLibrary::makeFamily(const QString& name) const {
  QFont probe(name);
  probe.setPixelSize(14);
  probe.setWeight(QFont::Normal);
  const QRawFont raw = QRawFont::fromFont(probe);
  // Qt quietly substitutes another font for a name it cannot match. Comparing the family name
  // catches that, and the entry then claims neither a preview face nor Turkish support.
  if (!raw.isValid() || raw.familyName().compare(name, Qt::CaseInsensitive) != 0) return {name, std::nullopt, false};
  Family family{name, std::nullopt, false};
  // A family whose letters are missing or are pictures gets no preview face, since its name could
  // not be read in it.
  if (raw.supportsCharacter(QChar(u'A')) && raw.supportsCharacter(QChar(u'a')) && !lettersAreSymbols(raw)) {
    family.previewFont = faceText(raw.familyName(), raw.styleName());
  }
  // One missing letter is enough to make this false.
  family.turkish = std::all_of(kTurkish.begin(), kTurkish.end(), [&](QChar c) { return raw.supportsCharacter(c); });
  return family;
}

void FontLibrary::reload() {
  // Added families are registered with Qt as well, so they are left out of the installed list
  // below or they would appear in both.
  QStringList added = files_.keys();
  QStringList installed;
  for (const QString& listed : QFontDatabase::families()) {
    if (QFontDatabase::isPrivateFamily(listed)) continue;
    // The foundry is cut off before the duplicate check, so that two listings of one family become
    // a single entry.
    const QString name = withoutFoundry(listed);
    if (name.startsWith(QLatin1Char('.')) || added.contains(name) || installed.contains(name)) continue;
    installed.append(name);
  }
  std::vector<Family> system;
  for (const QString& name : sortedNames(installed)) system.push_back(makeFamily(name));
  std::vector<Family> uploaded;
  for (const QString& name : sortedNames(added)) uploaded.push_back(makeFamily(name));
  // Compared before the new lists are moved in, so listeners hear only of real changes.
  const bool differs = system != system_ || uploaded != uploaded_;
  system_ = std::move(system);
  uploaded_ = std::move(uploaded);
  if (differs) emit changed();
}

// Copies each file into the fonts folder and registers the copy. It stops at the first file that
// fails and returns that failure, while the files before it stay added.
Result<QStringList> FontLibrary::importFonts(const QStringList& paths) {
  QStringList result;
  std::optional<Failure> failure;
  for (const QString& path : paths) {
    const QFileInfo source(path);
    // Read before copying, so a file that is not a font never lands in the folder.
    const QStringList names = familyNames(path);
    if (names.isEmpty()) {
      failure = makeFailure(localized("“%@” bir yazı tipi dosyası olarak okunamadı.", source.fileName()),
                            QStringLiteral("unreadable"));
      break;
    }
    QString destination = QDir(fontsFolder()).filePath(source.fileName());
    if (QFileInfo::exists(destination)) {
      // A name already taken gets six characters of a new UUID in front, so the existing file is
      // not overwritten.
      const QString prefix = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(6);
      destination = QDir(fontsFolder()).filePath(prefix + QLatin1Char('-') + source.fileName());
    }
    QFile in(path);
    if (!in.copy(destination)) {
      failure = makeFailure(localized("Yazı tipi dosyası kopyalanamadı: %@", in.errorString()), QStringLiteral("copy"),
                            in.errorString());
      break;
    }
    // The copy is registered, not the source, which the user may move or delete. Even if this
    // fails the copy is recorded in files_, so remove() can find it.
    const int id = QFontDatabase::addApplicationFont(destination);
    if (id >= 0) registered_.insert(destination, id);
    for (const QString& name : names) files_[name].append(destination);
    result += names;
  }
  // Files added before a failure are usable at once, so the cache and the
  // lists follow them whether or not the call finished.
  resetFaceCache();
  reload();
  loaded_ = true;
  if (failure) return *failure;
  return result;
}

// Returns the files that could not be deleted; even those are unregistered and dropped from the
// lists.
QStringList FontLibrary::remove(const QString& family) {
  QStringList failed;
  // A copy, because the loop below edits files_.
  const QStringList locations = files_.value(family);
  for (const QString& location : locations) {
    if (auto it = registered_.find(location); it != registered_.end()) {
      // Qt lets go of the file before it is deleted.
      QFontDatabase::removeApplicationFont(*it);
      registered_.erase(it);
    }
    QFile file(location);
    // A file that is already gone counts as removed.
    if (file.exists() && !file.remove()) {
      failed.append(location);
      logLine(QStringLiteral("[yazı tipi] could not delete %1: %2").arg(location, file.errorString()));
    }
    // One collection may hold several families. Its path leaves all of them, so removing one
    // family also drops a sibling that has no other file.
    for (auto it = files_.begin(); it != files_.end(); ++it) it->removeAll(location);
  }
  for (auto it = files_.begin(); it != files_.end();) it = it->isEmpty() ? files_.erase(it) : std::next(it);
  recents_.removeAll(family);
  writeRecents();
  resetFaceCache();
  reload();
  return failed;
}

void FontLibrary::noteRecent(const QString& family) {
  // Taking the name out first moves it instead of doubling it: with A B C D E, noting C gives C A
  // B D E, and noting F gives F A B C D.
  recents_.removeAll(family);
  recents_.prepend(family);
  while (recents_.size() > 5) recents_.removeLast();
  writeRecents();
  emit changed();
}

void FontLibrary::writeRecents() {
  if (settings_) (void)writeSetting(*settings_, recentsKey_, recents_);
}

void FontLibrary::resetFaceCache() {
  FaceCache& cache = faceCache();
  std::lock_guard guard(cache.lock);
  cache.faces.clear();
  // Raised in the same locked step as the clearing, so anyone who kept a font can compare
  // generations and look it up again.
  ++cache.generation;
}

int64_t FontLibrary::generation() {
  FaceCache& cache = faceCache();
  std::lock_guard guard(cache.lock);
  return cache.generation;
}

int64_t FontLibrary::resolutions() {
  FaceCache& cache = faceCache();
  std::lock_guard guard(cache.lock);
  return cache.resolutions;
}

std::optional<QString> FontLibrary::faceName(const QString& family, TextStyle::Weight weight) {
  {
    FaceCache& cache = faceCache();
    std::lock_guard guard(cache.lock);
    ++cache.resolutions;
  }
  if (!QFontDatabase::hasFamily(family) || QFontDatabase::styles(family).isEmpty()) {
    // A style may name one face directly ("DejaVu Sans Bold").
    for (const QString& f : QFontDatabase::families()) {
      if (!family.startsWith(f, Qt::CaseInsensitive)) continue;
      for (const QString& style : QFontDatabase::styles(f)) {
        // The name already picks the style, so the requested weight plays no part here.
        if ((f + QLatin1Char(' ') + style).compare(family, Qt::CaseInsensitive) == 0) return faceText(f, style);
      }
    }
    return std::nullopt;
  }
  const double target = weightTarget(weight);
  std::optional<QString> best;
  double bestScore = 0;
  for (const QString& style : QFontDatabase::styles(family)) {
    // The lowest score wins. Width and weight together stay below 2.2, so the 10 for a slant means
    // an italic is chosen only when the family has no upright face. For semibold (0.3), Bold
    // scores 0.1, Regular 0.3 and a condensed SemiBold 0.4, so Bold is taken.
    const double score = 2 * std::fabs(widthTrait(style)) +
                         std::fabs(weightTrait(QFontDatabase::weight(family, style)) - target) +
                         (slanted(family, style) ? 10 : 0);
    // On equal scores the style Qt lists first stays.
    if (!best || score < bestScore) {
      best = faceText(family, style);
      bestScore = score;
    }
  }
  return best;
}

QFont FontLibrary::faceFont(const QString& face, double pixelSize) {
  const qsizetype tab = face.indexOf(QLatin1Char('\t'));
  // Without a tab the whole string is taken as the family.
  QFont font(tab < 0 ? face : face.left(tab));
  if (tab >= 0) {
    const QString style = face.mid(tab + 1);
    font.setStyleName(style);
    font.setWeight(static_cast<QFont::Weight>(QFontDatabase::weight(font.family(), style)));
    font.setItalic(slanted(font.family(), style));
  }
  // Every text device here is a 96 dpi image, so points are 3/4 of a pixel.
  font.setPointSizeF(std::max(pixelSize, 0.5) * 0.75);
  font.setKerning(true);
  // Hinting would fit glyphs to the pixel grid, so text would not scale evenly from one size to
  // the next.
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

std::optional<QFont> FontLibrary::font(const QString& family, TextStyle::Weight weight, double pixelSize) {
  // The size is left out, since the choice of face does not depend on it.
  const QString key = family + QLatin1Char('|') + QLatin1String(weightName(weight));
  std::optional<QString> face;
  {
    FaceCache& cache = faceCache();
    std::lock_guard guard(cache.lock);
    if (auto it = cache.faces.constFind(key); it != cache.faces.constEnd()) face = *it;
  }
  // The search runs without the lock because faceName() takes the same mutex, which is not
  // recursive. Two threads may search for one key at once; the later result replaces the earlier.
  if (!face) {
    face = faceName(family, weight).value_or(QString());
    FaceCache& cache = faceCache();
    std::lock_guard guard(cache.lock);
    cache.faces.insert(key, *face);
  }
  // An empty string is a remembered miss, so the caller gets no font without a new search.
  if (face->isEmpty()) return std::nullopt;
  return faceFont(*face, pixelSize);
}

QFont FontLibrary::systemFont(double pixelSize, TextStyle::Weight weight) {
  if (auto f = font(systemFamily(), weight, pixelSize)) return *f;
  // Reached when the system family has no face, so the caller still gets a font; 20 pixels become
  // 15 points, as in faceFont().
  QFont fallback = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  fallback.setWeight(qtWeight(weight));
  fallback.setPointSizeF(pixelSize * 0.75);
  return fallback;
}

}  // namespace pellavo
