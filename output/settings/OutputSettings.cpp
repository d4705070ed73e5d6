/*
 * Converts the output resolution and format to and from their saved text, gives their sizes and
 * user-facing words, and keeps the process-wide frame rate. Resolution and format are read from
 * the settings on each call, with a fallback when the text is not known. The frame rate is instead
 * worked out once, on first use, and held in a shared object under a lock. Changing it updates
 * that value, then saves it and signals the change. It is either 30 or 60.
 */
#include "output/settings/OutputSettings.h"

#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

#include <QRegularExpression>

#include <cstdlib>

namespace pellavo {

namespace {
}  // namespace

// This text is also the saved form, so changing a string makes settings stored with the old one
// fall back to the default.
QString toString(OutputResolution r) {
  switch (r) {
    case OutputResolution::hd: return QStringLiteral("1080p");
    case OutputResolution::qhd: return QStringLiteral("1440p");
    case OutputResolution::uhd: return QStringLiteral("2160p");
  }
  return {};
}

std::optional<OutputResolution> outputResolutionFromString(const QString& text) {
  // Searching through toString keeps the two directions in step: a new value needs its text there
  // and an entry in the list. The match is exact, so "1080P" finds nothing.
  for (OutputResolution r : kAllOutputResolutions)
    if (toString(r) == text) return r;
  return std::nullopt;
}

int width(OutputResolution r) {
  switch (r) {
    case OutputResolution::hd: return 1920;
    case OutputResolution::qhd: return 2560;
    case OutputResolution::uhd: return 3840;
  }
  // Reached only by a value outside the enum, for instance from a cast; height() falls back to the
  // matching 1080.
  return 1920;
}

int height(OutputResolution r) {
  switch (r) {
    case OutputResolution::hd: return 1080;
    case OutputResolution::qhd: return 1440;
    case OutputResolution::uhd: return 2160;
  }
  return 1080;
}

QString explanation(OutputResolution r) {
  switch (r) {
    case OutputResolution::hd: return localized("Her platform için uygun; Kick ve X en fazla bunu alır.");
    case OutputResolution::qhd: return localized("YouTube için daha keskin görüntü.");
    case OutputResolution::uhd: return localized("YouTube 4K. Ekran kartını yaklaşık dört kat daha çok çalıştırır.");
  }
  return {};
}

OutputResolution currentOutputResolution(const Defaults& defaults) {
  // Missing or unknown text gives 1080p and is not written back.
  return outputResolutionFromString(readSetting(defaults, keys::outputResolution))
      .value_or(OutputResolution::hd);
}

void saveOutputResolution(Defaults& defaults, OutputResolution r) {
  (void)writeSetting(defaults, keys::outputResolution, toString(r));
}

QString toString(OutputFormat f) {
  switch (f) {
    case OutputFormat::wide: return QStringLiteral("wide");
    case OutputFormat::tall: return QStringLiteral("tall");
    case OutputFormat::both: return QStringLiteral("both");
  }
  return {};
}

std::optional<OutputFormat> outputFormatFromString(const QString& text) {
  for (OutputFormat f : kAllOutputFormats)
    if (toString(f) == text) return f;
  return std::nullopt;
}

QString title(OutputFormat f) {
  switch (f) {
    case OutputFormat::wide: return localized("Yatay");
    case OutputFormat::tall: return localized("Dikey");
    case OutputFormat::both: return localized("İkisi");
  }
  return {};
}

QString explanation(OutputFormat f) {
  switch (f) {
    case OutputFormat::wide: return localized("Bütün platformlara yatay (16:9) yayın gider.");
    case OutputFormat::tall: return localized("Bütün platformlara dikey (9:16) yayın gider: telefonda tam ekran.");
    case OutputFormat::both:
      return localized(
          "Yatay ve dikey aynı anda: hangi platformun hangisini alacağını platformun ayarından seçersin.");
  }
  return {};
}

OutputFormat currentOutputFormat(const Defaults& defaults) {
  return outputFormatFromString(readSetting(defaults, keys::outputFormat)).value_or(OutputFormat::wide);
}

void saveOutputFormat(Defaults& defaults, OutputFormat f) {
  (void)writeSetting(defaults, keys::outputFormat, toString(f));
}

OutputRate& OutputRate::shared() {
  // The object is never deleted, so it can still be used while other statics are being destroyed
  // at exit.
  static OutputRate* instance = new OutputRate();
  return *instance;
}

void OutputRate::useSettings(Defaults* settings) {
  OutputRate& self = shared();
  std::lock_guard guard(self.lock_);
  // Only the pointer is kept, so the settings must outlive their use here. A rate already worked
  // out stays as it is: call this before the first fps() or set() if the saved rate is to count.
  self.settings_ = settings;
}

// The environment wins over the saved value, and whatever is not 60 becomes 30. "60" and "+60"
// give 60, "24" gives 30, and "60.0" is not an integer, so the saved rate decides. An integer too
// large for 64 bits gives 30.
int OutputRate::initial(const Defaults* settings) {
  const char* env = std::getenv("PELLAVO_FPS");
  if (env && *env) {
    // The whole value must be a decimal integer; anything else falls through to the saved value.
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = QString::fromUtf8(env);
    if (integer.match(text).hasMatch()) {
      bool ok = false;
      const qlonglong value = text.toLongLong(&ok);
      return ok && value == 60 ? 60 : 30;
    }
  }
  return settings && readSetting(*settings, keys::outputFps) == 60 ? 60 : 30;
}

// The caller must hold lock_. A rate of 0 means not worked out yet, so the environment and
// settings are read once and later changes to them go unnoticed.
int OutputRate::ensure() {
  if (rate_ == 0) rate_ = initial(settings_);
  return rate_;
}

int OutputRate::fps() {
  OutputRate& self = shared();
  std::lock_guard guard(self.lock_);
  return self.ensure();
}

void OutputRate::set(int rate) {
  const int next = rate == 60 ? 60 : 30;
  OutputRate& self = shared();
  int old;
  Defaults* settings;
  {
    std::lock_guard guard(self.lock_);
    // ensure() comes before the assignment so that even a first set() has a real old rate to
    // compare with.
    old = self.ensure();
    self.rate_ = next;
    settings = self.settings_;
  }
  // From here the lock is released: a slot on changed() may call fps(), which takes the same lock.
  // Setting the current rate again neither saves nor signals.
  if (next == old) return;
  if (settings) (void)writeSetting(*settings, keys::outputFps, next);
  logLine(QStringLiteral("[çıkış] kare hızı %1").arg(next));
  emit self.changed();
}

void resetOutputRateForTesting() {
  OutputRate& self = OutputRate::shared();
  std::lock_guard guard(self.lock_);
  // The next fps() or set() reads the environment and settings again; the settings pointer stays,
  // and no signal is sent.
  self.rate_ = 0;
}

}  // namespace pellavo
