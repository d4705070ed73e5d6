// The "data" list of a kit scene: JSON addresses the studio polls once the
// scene is added, with a sample of what each returns. Nothing is fetched here.

#include "kits/scenes/KitScene.h"

#include "engine/livedata/FlattenJSON.h"

#include <QRegularExpression>
#include <QUrl>

namespace pellavo {

namespace {

// Public and keyless, so an example that works for everyone who installs the package.
const QString kExampleAddress = QStringLiteral("https://api.frankfurter.app/latest?from=USD");

// "fx" and "usd_try" pass; "f", "Fx" and "2fx" don't. "yayin" is refused because checkDataPath
// treats paths under it as built in.
bool isAcceptedKey(const QString& key) {
  static const QRegularExpression pattern(QStringLiteral("^[a-z][a-z0-9_]{1,19}$"));
  return pattern.match(key).hasMatch() && key != QLatin1String("yayin");
}

// An https address (scheme written in lower case) with a dotted host and no user part.
bool isAcceptedAddress(const QString& text) {
  // Tested on the raw text because QUrl lower-cases the scheme, so "HTTPS:" would pass the
  // comparison below.
  if (!text.startsWith(QLatin1String("https:"))) return false;
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https")) return false;
  // Turns down single-word hosts such as "localhost".
  if (!url.host().contains(QLatin1Char('.'))) return false;
  return url.userName().isEmpty() && url.password().isEmpty() && !url.authority().contains(QLatin1Char('@'));
}

// Looks for these words before "=" anywhere in the text, so "apikey=" matches through "key=", and
// so does "monkey=". A match is only a hint, and the caller answers it with a warning.
bool carriesCredential(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("(key|token|secret|password|auth)="),
                                          QRegularExpression::CaseInsensitiveOption);
  return pattern.match(text).hasMatch();
}

}  // namespace

// Fills sources, which checkDataPath searches, so it has to run before any layer text is checked.
// An entry with errors is still added, so texts that name its key don't draw a second round of
// warnings.
void KitSceneResult::parseDataSources(KitObject& top, const KitBinding& binding) {
  auto list = top.objects(QStringLiteral("data"), false, kKitSceneMaxDataSources);
  if (!list) return;
  for (KitObject& o : *list) {
    KitReport& report = o.report();
    const QString keyAt = o.childPath(QStringLiteral("key"));
    // A missing key becomes an empty string, which the pattern refuses.
    const QString key = o.text(QStringLiteral("key"), true, std::nullopt, 20).value_or(QString());
    if (!isAcceptedKey(key))
      KitObject::error(report, keyAt,
                       QStringLiteral("lowercase letters, digits and _ (2 to 20 characters, starting with a letter); "
                                      "not \"yayin\""));
    // Compares with the entries before this one, so the repeat is reported and not the first use.
    for (const DataSource& earlier : sources)
      if (earlier.key == key) {
        KitObject::error(report, keyAt, QStringLiteral("\"%1\" is used twice").arg(key));
        break;
      }
    const QString url = o.text(QStringLiteral("url"), true, std::nullopt, 300).value_or(QString());
    const QString urlAt = o.childPath(QStringLiteral("url"));
    // The credential check is reached only for an accepted address, so one address never gets both
    // messages.
    if (!isAcceptedAddress(url))
      KitObject::error(report, urlAt, QStringLiteral("an https address that returns JSON, like \"%1\"").arg(kExampleAddress));
    else if (carriesCredential(url))
      KitObject::warning(report, urlAt,
                         QStringLiteral("looks like it carries a key or token; everyone who installs the package "
                                        "would use (and see) it. Use an address that needs no key"));
    // An absent or rejected value becomes 300.
    const double every = o.number(QStringLiteral("every"), false, 30, 86400).value_or(300);
    const QString sampleAt = o.childPath(QStringLiteral("sample"));
    // Taken straight from the dictionary to tell absent, null and present apart, and so marked as
    // used by hand. A null sample gets the same warning as an absent one.
    const QJsonValue sample = o.dict().value(QStringLiteral("sample"));
    if (!sample.isUndefined()) o.markUsed(QStringLiteral("sample"));
    if (!sample.isUndefined() && !sample.isNull()) {
      if (sample.isObject() || sample.isArray()) {
        if (binding.checks.samples) {
          DataValues values;
          DataCounts arrays;
          // The source's key is passed along with the sample, and the resulting values go to the
          // binding's callback. The array counts aren't used, and the sample itself isn't kept in
          // the DataSource.
          flattenJSON(sample, key, values, arrays);
          binding.checks.samples(values);
        }
      } else {
        KitObject::error(report, sampleAt,
                         QStringLiteral("a small example of the JSON the address returns (an object or a list)"));
      }
    } else {
      KitObject::warning(report, sampleAt,
                         QStringLiteral("without a sample the preview shows \"—\" for this source and the validator "
                                        "cannot measure the text; add a small example of the JSON the address returns"));
    }
    o.rejectUnknownFields();
    // Reached whatever was reported above; a refused address is stored as written.
    sources.push_back(DataSource{QUuid::createUuid(), key, url, every});
    features.insert(QStringLiteral("dataSources"));
  }
}

}  // namespace pellavo
