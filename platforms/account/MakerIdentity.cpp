/*
 * Collects what identifies this installation and turns it into request headers.
 * MakerIdentity::read takes the machine id, the DMI names and the processor from system files,
 * passes them through the cleaning helpers and keeps the results as fields; headers() only formats
 * those fields. A file that cannot be read counts as empty text, so a missing source leads to an
 * empty or shorter field, or to no identifier, and not to an error.
 */
#include "platforms/account/MakerIdentity.h"

#include <QCryptographicHash>
#include <QFile>
#include <QOperatingSystemVersion>
#include <QSysInfo>

namespace pellavo {

namespace {

// Fixed for every build and machine: changing it changes every device's identifier.
constexpr char kDeviceSalt[] = "pellavo-device";
// Counts the salt without its terminating zero, so an edit that changes its length stops the
// build.
static_assert(sizeof(kDeviceSalt) - 1 == 14);

// A longer file is cut at the limit, and one that cannot be opened gives empty text.
QString readSmallFile(const QString& path, qint64 limit = 65536) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.read(limit));
}

QString withoutControls(QString text) {
  text.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control; });
  return text;
}

// QString::trimmed() would stop at a NUL, so blanks and NULs are taken off both ends together, in
// whatever mix they come.
QString trimmedWithNul(QString text) {
  while (!text.isEmpty() && (text.front().isSpace() || text.front().isNull())) text.remove(0, 1);
  while (!text.isEmpty() && (text.back().isSpace() || text.back().isNull())) text.chop(1);
  return text;
}

// The first "model name" line is enough. "model name : X 100" gives "X 100".
QString processorName(const QString& cpuinfo) {
  for (const QString& line : cpuinfo.split(QLatin1Char('\n'))) {
    if (!line.startsWith(QLatin1String("model name"))) continue;
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon > 0) return line.mid(colon + 1).trimmed();
  }
  return {};
}

// Takes the leading digits of up to three pieces between dots. "6.1.0-18-amd64" gives "6.1.0", and
// "6.8-rc1" gives "6.8.0", since missing parts are filled with 0.
QString osVersionText() {
  const QString kernel = QSysInfo::kernelVersion();  // "6.1.0-18-amd64"
  QStringList parts;
  for (const QString& piece : kernel.split(QLatin1Char('.'))) {
    QString digits;
    for (QChar c : piece) {
      if (!c.isDigit()) break;
      digits += c;
    }
    if (digits.isEmpty()) break;
    parts << digits;
    if (parts.size() == 3) break;
  }
  while (parts.size() < 3) parts << QStringLiteral("0");
  return parts.join(QLatin1Char('.'));
}

}  // namespace

std::optional<QString> deviceIdentifierFor(const QString& machineId) {
  // Without the trim, a newline at the end of the file would enter the hash and change the
  // identifier.
  const QString id = machineId.trimmed();
  if (id.isEmpty()) return std::nullopt;
  const QByteArray digest =
      QCryptographicHash::hash(QByteArray(kDeviceSalt) + id.toUtf8(), QCryptographicHash::Sha256);
  return QString::fromLatin1(digest.left(16).toHex());
}

QString hardwareDescriptionFor(const QString& model, const QString& productName, const QString& processor) {
  QString name = withoutControls(trimmedWithNul(model));
  const QString product = withoutControls(trimmedWithNul(productName));
  // The product name replaces the model when there is one; read() passes it with the vendor in
  // front.
  if (!product.isEmpty()) name = product;
  const QString cpu = withoutControls(processor).trimmed();
  const QString joined = cpu.isEmpty() ? name : name + QStringLiteral("; ") + cpu;
  const bool ascii = std::all_of(joined.begin(), joined.end(), [](QChar c) { return c.unicode() < 0x80; });
  return ascii ? joined.left(120) : name;
}

QString sitePath(const QString& path, const QString& language) {
  if (language != QLatin1String("en")) return path;
  static const QMap<QString, QString> english = {
      {QStringLiteral("tr/destek"), QStringLiteral("en/support")},
      {QStringLiteral("tr/gizlilik"), QStringLiteral("en/privacy")},
      {QStringLiteral("tr/hesap"), QStringLiteral("en/account")},
      {QStringLiteral("tr/gelistirici"), QStringLiteral("en/developer")},
      {QStringLiteral("tr/kosullar"), QStringLiteral("en/terms")},
      {QStringLiteral("tr/magaza"), QStringLiteral("en/store")},
  };
  // A path without an entry comes back unchanged.
  return english.value(path, path);
}

MakerIdentity MakerIdentity::read(QString appVersion, QString appBuild, const QString& machineIdPath,
                                  const QString& dmiFolder, const QString& cpuInfoPath) {
  MakerIdentity id;
  id.appVersion = appVersion.isEmpty() ? QStringLiteral("0.0.0") : std::move(appVersion);
  id.appBuild = std::move(appBuild);
  id.osVersion = osVersionText();
  const QString productName = trimmedWithNul(readSmallFile(dmiFolder + QStringLiteral("/product_name")));
  const QString vendor = trimmedWithNul(readSmallFile(dmiFolder + QStringLiteral("/sys_vendor")));
  id.hardwareModel = withoutControls(productName);
  // Keeps the vendor from appearing twice: "Foo" with "Foo 5" stays "Foo 5", while "Foo" with
  // "Model 5" becomes "Foo Model 5".
  const QString fullName = vendor.isEmpty() || productName.startsWith(vendor) ? productName : vendor + QLatin1Char(' ') + productName;
  id.deviceIdentifier = deviceIdentifierFor(readSmallFile(machineIdPath, 256));
  id.hardwareDescription = hardwareDescriptionFor(productName, fullName, processorName(readSmallFile(cpuInfoPath, 1 << 20)));
  return id;
}

// The device and hardware headers are left out when there is no value. read() does not set
// language, so X-Lang carries what the caller has put there.
QMap<QString, QString> MakerIdentity::headers() const {
  QMap<QString, QString> h;
  h.insert(QStringLiteral("Accept"), QStringLiteral("application/json"));
  h.insert(QStringLiteral("X-Pellavo-App"), appVersion + QStringLiteral(" (") + appBuild + QLatin1Char(')'));
  h.insert(QStringLiteral("X-Pellavo-OS"), osVersion);
  if (deviceIdentifier) h.insert(QStringLiteral("X-Pellavo-Device"), *deviceIdentifier);
  if (!hardwareDescription.isEmpty()) h.insert(QStringLiteral("X-Pellavo-Hardware"), hardwareDescription);
  h.insert(QStringLiteral("X-Lang"), language);
  return h;
}

}  // namespace pellavo
