#pragma once
// A sound-event model behind a small interface: it slides a window over a
// whole file and names what it hears in each window with confidences. No
// model is installable on this platform yet; AudioEvents reports that plainly.

#include <QString>

#include <functional>
#include <vector>

namespace pellavo {

class SoundClassifier {
 public:
  struct Classification {
    QString identifier;  // e.g. "laughter"
    double confidence = 0;
  };
  struct Result {
    double start = 0;     // seconds
    double duration = 0;  // seconds
    std::vector<Classification> classifications;  // in the model's order
  };

  virtual ~SoundClassifier() = default;
  // Analyses the whole file synchronously, windows of `window` seconds
  // overlapping by `overlap` (0…1); false when the file cannot be analysed.
  virtual bool analyze(const QString& path, double window, double overlap,
                       const std::function<void(const Result&)>& onResult) = 0;
};

}  // namespace pellavo
