#pragma once
// The three settings that shape the studio's output: the program picture's
// size, which pictures the destinations get, and the frame rate.

#include <QObject>
#include <QString>

#include <array>
#include <mutex>
#include <optional>

namespace pellavo {

class Defaults;

enum class OutputResolution { hd, qhd, uhd };

inline constexpr std::array<OutputResolution, 3> kAllOutputResolutions{
    OutputResolution::hd, OutputResolution::qhd, OutputResolution::uhd};

// "1080p", "1440p", "2160p": the stored text.
QString toString(OutputResolution resolution);
std::optional<OutputResolution> outputResolutionFromString(const QString& text);
int width(OutputResolution resolution);
int height(OutputResolution resolution);
QString explanation(OutputResolution resolution);
// The saved value; missing or unknown text gives hd.
OutputResolution currentOutputResolution(const Defaults& defaults);
void saveOutputResolution(Defaults& defaults, OutputResolution resolution);

enum class OutputFormat { wide, tall, both };

inline constexpr std::array<OutputFormat, 3> kAllOutputFormats{OutputFormat::wide, OutputFormat::tall,
                                                               OutputFormat::both};

QString toString(OutputFormat format);
std::optional<OutputFormat> outputFormatFromString(const QString& text);
QString title(OutputFormat format);
QString explanation(OutputFormat format);
// The saved value; missing or unknown text gives wide.
OutputFormat currentOutputFormat(const Defaults& defaults);
void saveOutputFormat(Defaults& defaults, OutputFormat format);

// The output frame rate, 30 or 60, for the whole process. changed() is the
// "OutputRate.changed" notification; it is emitted on the calling thread.
class OutputRate : public QObject {
  Q_OBJECT

 public:
  // Process-wide: the frame rate is decided once for the process, and the compositor, encoders and engine must all run at the one rate.
  static OutputRate& shared();

  // Start-up, before any reader: the settings the rate is read from and saved
  // in. Without them (none handed, or nullptr) the rate starts at 30 and a
  // change is not saved.
  static void useSettings(Defaults* settings);

  // The current rate; the first call decides it from PELLAVO_FPS or the saved value.
  static int fps();
  // 60 sets 60, anything else 30. Saves, logs and signals only on a real change.
  static void set(int rate);

 signals:
  void changed();

 private:
  OutputRate() = default;
  static int initial(const Defaults* settings);
  int ensure();  // with lock_ held

  std::mutex lock_;
  int rate_ = 0;  // 0 until first use
  Defaults* settings_ = nullptr;  // under lock_

  friend void resetOutputRateForTesting();
};

// Forgets the rate so that the next use decides it again; only tests call this.
void resetOutputRateForTesting();

}  // namespace pellavo
