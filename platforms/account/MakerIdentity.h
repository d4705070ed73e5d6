#pragma once
// What every request to the maker's service says about this installation:
// the identifying headers with the device identifier and the hardware text,
// and the website paths in the interface language.

#include <QMap>
#include <QString>

#include <optional>

namespace pellavo {

struct MakerIdentity {
  QString appVersion;  // "0.0.0" when unknown
  QString appBuild;    // may be empty
  QString osVersion;
  QString hardwareModel;
  std::optional<QString> deviceIdentifier;
  QString hardwareDescription;
  QString language;  // "en" or "tr"

  // Reads this machine: the identifier from `machineIdPath`, the hardware
  // from the DMI folder and the processor from `cpuInfoPath`.
  static MakerIdentity read(QString appVersion, QString appBuild, const QString& machineIdPath,
                            const QString& dmiFolder, const QString& cpuInfoPath);

  // Accept, X-Pellavo-App, X-Pellavo-OS, X-Pellavo-Device, X-Pellavo-Hardware, X-Lang.
  QMap<QString, QString> headers() const;
};

// 32 lower-case hex digits from a salted SHA-256 of the machine id; none
// when the id is empty.
std::optional<QString> deviceIdentifierFor(const QString& machineId);

// "name; processor" when all ASCII, cut to 120 characters; otherwise the
// name alone. Control characters are removed first, so nothing can end the
// header line.
QString hardwareDescriptionFor(const QString& model, const QString& productName, const QString& processor);

// A Turkish website path ("tr/destek") in the given language.
QString sitePath(const QString& path, const QString& language);

}  // namespace pellavo
