#include "vision/visualtrack/VisualTrackText.h"

#include "platform/picture/PixelBuffer.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <omp.h>

#include <algorithm>
#include <vector>

namespace pellavo {

TextReader::TextReader() {
  auto api = std::make_unique<tesseract::TessBaseAPI>();
  if (api->Init(nullptr, "eng+tur", tesseract::OEM_LSTM_ONLY) != 0) {
    api = std::make_unique<tesseract::TessBaseAPI>();
    if (api->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) return;
  }
  // Its notes on lines too small to read say nothing a user could act on.
  api->SetVariable("debug_file", "/dev/null");
  api_ = std::move(api);
}

TextReader::~TextReader() {
  if (api_) api_->End();
}

bool keepTextLine(const QString& line) {
  const qsizetype n = line.size();
  if (n < 4 || n > 80) return false;
  int letters = 0, plain = 0;
  for (const QChar c : line) {
    if (c.isLetter()) ++letters;
    if (c.isLetterOrNumber() || c == QLatin1Char(' ')) ++plain;
  }
  return letters > 2 && plain >= 0.55 * static_cast<double>(n);
}

QStringList TextReader::lines(const PixelBuffer& picture) {
  if (!api_) return {};
  // Stretches already run in parallel; Tesseract's own OpenMP workers on top
  // of them only spin between its many small parallel steps. Its loops ask
  // for their thread counts themselves, so only allowing no active parallel
  // level stops them; the setting belongs to the calling thread (each stretch
  // reads on a thread of its own), so it is made on every read.
  omp_set_max_active_levels(0);
  const int w = picture.width(), h = picture.height();
  std::vector<uint8_t> grey(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = picture.row(y);
    uint8_t* out = grey.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
    for (int x = 0; x < w; ++x) out[x] = static_cast<uint8_t>((row[x * 4] * 29 + row[x * 4 + 1] * 150 + row[x * 4 + 2] * 77) >> 8);
  }
  api_->SetImage(grey.data(), w, h, 1, w);
  if (api_->Recognize(nullptr) != 0) return {};
  struct Line {
    int height;
    QString text;
  };
  std::vector<Line> found;
  std::unique_ptr<tesseract::ResultIterator> it(api_->GetIterator());
  if (it) {
    do {
      if (it->Confidence(tesseract::RIL_TEXTLINE) < 50.0f) continue;
      int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      if (!it->BoundingBox(tesseract::RIL_TEXTLINE, &x0, &y0, &x1, &y1)) continue;
      std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
      if (!text) continue;
      QString line = QString::fromUtf8(text.get());
      line.remove(QLatin1Char('\n'));
      qsizetype a = 0, b = line.size();
      while (a < b && (line[a] == QLatin1Char(' ') || line[a] == QLatin1Char('\t'))) ++a;
      while (b > a && (line[b - 1] == QLatin1Char(' ') || line[b - 1] == QLatin1Char('\t'))) --b;
      found.push_back({y1 - y0, line.mid(a, b - a)});
    } while (it->Next(tesseract::RIL_TEXTLINE));
  }
  api_->Clear();
  std::stable_sort(found.begin(), found.end(), [](const Line& a, const Line& b) { return a.height > b.height; });
  QStringList kept;
  for (const Line& l : found) {
    if (kept.size() == 6) break;
    if (keepTextLine(l.text)) kept.append(l.text);
  }
  return kept;
}

}  // namespace pellavo
