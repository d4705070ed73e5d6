#pragma once
// Lines of text read on a screen-like picture for the visual track. The lines
// may hold whatever was on screen (secrets included): they go into the track
// file only, never into a log.
#include <QStringList>
#include <memory>

namespace tesseract {
class TessBaseAPI;
}

namespace pellavo {

class PixelBuffer;

class TextReader {
 public:
  TextReader();
  ~TextReader();
  bool available() const { return api_ != nullptr; }
  // At most 6 cleaned lines, tallest first.
  QStringList lines(const PixelBuffer& picture);

 private:
  std::unique_ptr<tesseract::TessBaseAPI> api_;
};

// Whether a recognised line is worth keeping: 4 to 80 characters, more than 2
// letters, and mostly letters, digits and spaces.
bool keepTextLine(const QString& line);

}  // namespace pellavo
