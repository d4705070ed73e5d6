#include "shorts/captions/ShortCaptions.h"

#include "editor/model/CaptionPhrases.h"
#include "platform/gfx/UiFont.h"
#include "speech/whisper/WhisperWords.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellavo {

namespace {

using Style = EditorEdit::CaptionStyle;

struct PresetLook {
  double size;
  QFont::Weight weight;
  enum class Effect { outline, shadow, box } effect;
  double outline;  // in V
};

PresetLook presetLook(Style::Preset preset) {
  switch (preset) {
    case Style::Preset::classic: return {1.0, QFont::ExtraBold, PresetLook::Effect::outline, 13};
    case Style::Preset::bold: return {1.18, QFont::Black, PresetLook::Effect::outline, 15};
    case Style::Preset::clean: return {0.86, QFont::Bold, PresetLook::Effect::shadow, 0};
    case Style::Preset::box: return {0.9, QFont::ExtraBold, PresetLook::Effect::box, 0};
  }
  return {1.0, QFont::ExtraBold, PresetLook::Effect::outline, 13};
}

QString trimmedPunctuation(const QString& text) {
  qsizetype a = 0, b = text.size();
  while (a < b && text[a].isPunct()) ++a;
  while (b > a && text[b - 1].isPunct()) --b;
  return text.mid(a, b - a);
}

QImage transparentImage(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return image;
  image.fill(Qt::transparent);
  return image;
}

// Each of red, green, blue and alpha multiplied by k.
PictureColorMatrix fade(double k) {
  PictureColorMatrix m;
  for (int i = 0; i < 4; ++i) m.m[size_t(i)][size_t(i)] = k;
  return m;
}

// A mask grown by `radius` pixels in every direction (a round pen's stroke
// with round joins, around the filled shape), within `roi`.
void dilate(QImage& mask, QRect roi, double radius) {
  roi &= mask.rect();
  if (roi.isEmpty() || radius <= 0) return;
  cv::Mat rows(mask.height(), mask.width(), CV_8UC1, mask.bits(), size_t(mask.bytesPerLine()));
  cv::Mat part = rows(cv::Rect(roi.x(), roi.y(), roi.width(), roi.height()));
  const int size = std::max(1, int(std::lround(radius * 2))) | 1;
  cv::dilate(part, part, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(size, size)));
}

void gaussian(QImage& mask, QRect roi, double sigma) {
  roi &= mask.rect();
  if (roi.isEmpty() || sigma <= 0) return;
  cv::Mat rows(mask.height(), mask.width(), CV_8UC1, mask.bits(), size_t(mask.bytesPerLine()));
  cv::Mat part = rows(cv::Rect(roi.x(), roi.y(), roi.width(), roi.height()));
  cv::GaussianBlur(part, part, cv::Size(0, 0), sigma);
}

// Black at `opacity` wherever the mask is set.
void paintMask(QImage& image, const QImage& mask, QRect roi, double opacity) {
  roi &= image.rect();
  for (int y = roi.top(); y <= roi.bottom(); ++y) {
    const uchar* m = mask.constScanLine(y);
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = roi.left(); x <= roi.right(); ++x)
      if (m[x]) out[x] = qRgba(0, 0, 0, int(std::lround(m[x] * opacity)));
  }
}

}  // namespace

QColor captionAccent(Style::Accent accent) {
  switch (accent) {
    case Style::Accent::yellow: return QColor::fromRgbF(1.0f, 0.84f, 0.2f);
    case Style::Accent::green: return QColor::fromRgbF(0.35f, 0.93f, 0.45f);
    case Style::Accent::cyan: return QColor::fromRgbF(0.3f, 0.85f, 1.0f);
    case Style::Accent::pink: return QColor::fromRgbF(1.0f, 0.42f, 0.72f);
    case Style::Accent::none: return QColor(Qt::white);
  }
  return QColor(Qt::white);
}

ShortCaptions::ShortCaptions(const std::vector<SilenceCut::Span>& words, const std::optional<QString>& language,
                             const Style& style)
    : style_(style), locale_(QString(language.value_or(QStringLiteral("tr-TR"))).replace(QLatin1Char('-'), QLatin1Char('_'))) {
  for (const QString& word : style.keepCase) keep_.insert(word.toLower());
  for (const std::vector<size_t>& group : captionPhrases(words)) {
    Phrase phrase;
    for (size_t i : group) phrase.words.push_back(words[i]);
    phrase.start = phrase.words.front().start;
    phrase.end = phrase.words.back().end;
    phrases_.push_back(std::move(phrase));
  }
  QSet<QString> emphasis;
  for (const QString& word : style.emphasis)
    if (const QString n = normalizedWord(word); !n.isEmpty()) emphasis.insert(n);
  if (emphasis.isEmpty()) return;
  double last = -std::numeric_limits<double>::infinity();
  for (size_t p = 0; p < phrases_.size(); ++p) {
    if (phrases_[p].start - last < 3.0) continue;
    const auto& list = phrases_[p].words;
    for (size_t w = 0; w < list.size(); ++w)
      if (emphasis.contains(normalizedWord(list[w].text.value_or(QString())))) {
        emphasized_[p] = w;
        last = phrases_[p].start;
        break;
      }
  }
}

QString ShortCaptions::shownWord(const QString& text) const {
  if (!style_.upper) return text;
  const QString lower = text.toLower();
  if (keep_.contains(lower) || keep_.contains(trimmedPunctuation(lower))) return text;
  return locale_.toUpper(text);
}

int ShortCaptions::renders() const {
  std::lock_guard guard(lock_);
  return renders_;
}

std::optional<ShortCaptions::Shown> ShortCaptions::shownAt(double t, double width, double height) const {
  if (!std::isfinite(t) || !std::isfinite(width) || !std::isfinite(height) || width < 1 || height < 1 ||
      width > 16384 || height > 16384)
    return std::nullopt;
  const auto after = std::upper_bound(phrases_.begin(), phrases_.end(), t + 0.02,
                                      [](double time, const Phrase& p) { return time < p.start; });
  if (after == phrases_.begin()) return std::nullopt;
  const size_t index = size_t(after - phrases_.begin()) - 1;
  const Phrase& phrase = phrases_[index];
  if (t > phrase.end + 0.3 || (after != phrases_.end() && t > after->start)) return std::nullopt;
  Shown shown;
  shown.phrase = index;
  for (size_t w = 0; w < phrase.words.size(); ++w)
    if (phrase.words[w].start <= t + 0.02) shown.spoken = w;
  shown.width = int(width);
  shown.height = int(height);
  shown.since = t - phrase.start;
  shown.key = QStringLiteral("%1|%2|%3x%4").arg(index).arg(shown.spoken).arg(shown.width).arg(shown.height);
  return shown;
}

std::shared_ptr<const ShortCaptions::Band> ShortCaptions::band(const Shown& shown) {
  {
    std::lock_guard guard(lock_);
    if (auto hit = cache_.value(shown.key)) return hit;
  }
  // Rendered without the lock: two threads may render the same phrase; the later store wins.
  auto made = renderAtFullSize(shown.phrase, shown.spoken, shown.width, shown.height);
  std::shared_ptr<const Band> band = made ? std::make_shared<const Band>(std::move(*made)) : nullptr;
  std::lock_guard guard(lock_);
  ++renders_;
  if (!band) return nullptr;
  // Bounded in bytes as well: at 1080 × 1920 a band takes some hundreds of
  // kilobytes, and an export, which never comes back to a phrase, would
  // otherwise fill the cache with some seventy of them; the bands of a
  // phrase, which a viewer going back and forth asks again, fit several times.
  constexpr int64_t kCacheBytes = 8 << 20;
  const int64_t bytes = int64_t(band->pixels->bytesPerRow(0)) * band->pixels->height();
  if (cache_.size() >= 65 || cacheBytes_ + bytes > kCacheBytes) {
    cache_.clear();
    cacheBytes_ = 0;
  }
  cache_.insert(shown.key, band);
  cacheBytes_ += bytes;
  return band;
}

std::optional<double> ShortCaptions::popIn(double since) {
  if (since < 0 || since >= 0.11) return std::nullopt;
  return 1 - std::pow(1 - since / 0.11, 3);
}

std::optional<Picture> ShortCaptions::drawPhrase(double t, double width, double height) {
  const auto shown = shownAt(t, width, height);
  if (!shown) return std::nullopt;
  const auto made = band(*shown);
  if (!made) return std::nullopt;
  const double W = shown->width, H = shown->height;
  Picture picture = made->picture;
  if (const auto k = popIn(shown->since)) {
    // Grown from 95 % about the caption line, faded in: on the cached picture, never rendered again.
    const double s = 0.95 + 0.05 * *k, cx = W / 2, cy = (1 - style_.y) * H;
    picture = picture.transformed(AffineTransform{s, 0, 0, s, cx - s * cx, cy - s * cy})
                  .colorMatrix(fade(*k));
  }
  // Transparent everywhere else in the frame.
  return picture.cropped(RectF{0, 0, W, H});
}

std::optional<QImage> ShortCaptions::drawImage(double t, double width, double height) {
  const auto shown = shownAt(t, width, height);
  if (!shown) return std::nullopt;
  const auto made = band(*shown);
  if (!made) return std::nullopt;
  const auto k = popIn(shown->since);
  if (!k) {
    std::lock_guard guard(lock_);
    if (wholeKey_ == shown->key && !whole_.isNull()) return whole_;
  }
  QImage whole = transparentImage(shown->width, shown->height);
  if (whole.isNull()) return std::nullopt;
  {
    QPainter p(&whole);
    if (k) {
      const double s = 0.95 + 0.05 * *k;
      const QPointF centre(shown->width / 2.0, style_.y * shown->height);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.setOpacity(*k);
      p.translate(centre);
      p.scale(s, s);
      p.translate(-centre);
    }
    p.drawImage(made->left, made->top, made->image);
  }
  if (!k) {
    std::lock_guard guard(lock_);
    wholeKey_ = shown->key;
    whole_ = whole;
  }
  return whole;
}

std::optional<ShortCaptions::Band> ShortCaptions::renderAtFullSize(size_t index, size_t spoken, int W, int H) const {
  // A font's widths do not shrink in proportion at small sizes, and its sizes
  // come in whole pixels: words set small would run wider or break their
  // lines elsewhere than the export, at its full size, does.
  const double s = std::min(W, H) / 1080.0;
  if (!(s > 0) || s >= 1) return renderPhrase(index, spoken, W, H);
  const int fullW = int(std::lround(W / s)), fullH = int(std::lround(H / s));
  if (fullW > 16384 || fullH > 16384) return renderPhrase(index, spoken, W, H);
  const std::optional<Band> full = renderPhrase(index, spoken, fullW, fullH);
  return full ? shrunk(*full, W, H) : std::nullopt;
}

std::optional<ShortCaptions::Band> ShortCaptions::shrunk(const Band& full, int W, int H) {
  const double sx = double(W) / full.width, sy = double(H) / full.height;
  const double l = full.left * sx, t = full.top * sy;
  const double r = (full.left + full.image.width()) * sx, b = (full.top + full.image.height()) * sy;
  // Even edges, as renderPhrase keeps them.
  const int left = std::clamp(int(std::floor(l)), 0, W - 1) & ~1, top = std::clamp(int(std::floor(t)), 0, H - 1) & ~1;
  const int right = std::min(W, (std::clamp(int(std::ceil(r)), left + 1, W) + 1) & ~1);
  const int bottom = std::min(H, (std::clamp(int(std::ceil(b)), top + 1, H) + 1) & ~1);
  std::optional<Band> made = clearBand(QRect(left, top, right - left, bottom - top), W, H);
  if (!made) return std::nullopt;
  Band& band = *made;
  const QSize size(std::max(1, int(std::lround(full.image.width() * sx))), std::max(1, int(std::lround(full.image.height() * sy))));
  const QImage smaller = full.image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  {
    QPainter p(&band.image);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(int(std::lround(l)) - left, int(std::lround(t)) - top), smaller);
  }
  band.picture = Picture::fromBuffer(band.pixels)
                     .transformed(AffineTransform::translation(left, H - (top + band.image.height())));
  if (band.picture.isEmpty()) return std::nullopt;
  return made;
}

std::optional<ShortCaptions::Band> ShortCaptions::clearBand(const QRect& area, int W, int H) {
  Band band;
  band.left = area.left();
  band.top = area.top();
  band.width = W;
  band.height = H;
  // Painted straight into the picture's own buffer: a cached phrase holds
  // its pixels once, and an export walks through some seventy of them.
  band.pixels = PixelBuffer::make(area.width(), area.height(), PixelFormat::bgra);
  if (!band.pixels) return std::nullopt;
  band.pixels->clear();
  band.image = QImage(band.pixels->row(0), area.width(), area.height(), band.pixels->bytesPerRow(0),
                      QImage::Format_ARGB32_Premultiplied);
  if (band.image.isNull()) return std::nullopt;
  return band;
}

std::optional<ShortCaptions::Band> ShortCaptions::renderPhrase(size_t index, size_t spoken, int W, int H) const {
  const Phrase& phrase = phrases_[index];
  const PresetLook look = presetLook(style_.preset);
  const double V = look.size * H / 1920.0 * style_.scale;
  if (!(V > 0)) return std::nullopt;
  // Sizes in pixels, so that the measures and the glyph outlines agree whatever the screen's resolution.
  QFont font(gfx::uiFamily());
  const double pixels = 84 * V;
  font.setPixelSize(std::max(1, int(std::lround(pixels))));
  font.setWeight(look.weight);

  const auto emphasis = emphasized_.find(index);
  std::vector<QString> texts;
  std::vector<QColor> colours;
  for (size_t w = 0; w < phrase.words.size(); ++w) {
    texts.push_back(shownWord(phrase.words[w].text.value_or(QString())));
    const bool lit = w == spoken || (emphasis != emphasized_.end() && emphasis->second == w);
    colours.push_back(lit ? captionAccent(style_.accent) : QColor(Qt::white));
  }
  const auto joined = [&](size_t a, size_t b) {
    QStringList parts;
    for (size_t i = a; i < b; ++i) parts << texts[i];
    return parts.join(QLatin1Char(' '));
  };
  const double maxW = 0.78 * W;
  std::vector<std::vector<size_t>> lines{{}};
  for (size_t i = 0; i < texts.size(); ++i) lines[0].push_back(i);
  {
    const QFontMetricsF metrics(font);
    const double w = metrics.horizontalAdvance(joined(0, texts.size()));
    if (w > maxW && w <= W) {
      font.setPixelSize(std::max(1, int(pixels * (maxW / w) * 0.99)));
    } else if (w > W && texts.size() >= 2) {
      size_t best = 1;
      double narrowest = std::numeric_limits<double>::infinity();
      for (size_t k = 1; k < texts.size(); ++k) {
        const double wider =
            std::max(metrics.horizontalAdvance(joined(0, k)), metrics.horizontalAdvance(joined(k, texts.size())));
        if (wider < narrowest) {
          narrowest = wider;
          best = k;
        }
        if (texts.size() == 2) break;
      }
      lines = {{}, {}};
      for (size_t i = 0; i < texts.size(); ++i) lines[i < best ? 0 : 1].push_back(i);
    }
  }
  const QFontMetricsF metrics(font);
  const double space = metrics.horizontalAdvance(QLatin1Char(' '));
  // Lines still wider than the frame wrap at word boundaries there.
  std::vector<std::vector<size_t>> laid;
  for (const auto& line : lines) {
    std::vector<size_t> row;
    double width = 0;
    for (size_t i : line) {
      const double w = metrics.horizontalAdvance(texts[i]);
      if (!row.empty() && width + space + w > maxW) {
        laid.push_back(std::move(row));
        row.clear();
        width = 0;
      }
      width += (row.empty() ? 0 : space) + w;
      row.push_back(i);
    }
    if (!row.empty()) laid.push_back(std::move(row));
  }
  const double fh = laid.size() * metrics.lineSpacing();
  const double u = fh / 2;
  const double boxHeight = std::ceil(fh) + 4;
  const double centre = std::min(H - u - 8, std::max((1 - style_.y) * H, 8 + u));
  const double bottom = centre - u;               // of the text rectangle, from the bottom edge
  const double rectTop = H - (bottom + boxHeight);  // in picture rows

  // The rows drawn into: the text rectangle with room for the outline, the
  // shadow and the box around it.
  const int margin = int(std::ceil(40 * V)) + 4;
  // Even edges, so that a frame in 4:2:0 planes takes the band's pixels as they are.
  const int bandTop = std::clamp(int(std::floor(rectTop)) - margin, 0, H - 1) & ~1;
  const int bandBottom = std::min(H, (std::clamp(int(std::ceil(rectTop + boxHeight)) + margin, bandTop + 1, H) + 1) & ~1);
  const double top = rectTop - bandTop;  // in band rows

  std::vector<double> widths;
  for (const auto& row : laid) {
    double w = 0;
    for (size_t n = 0; n < row.size(); ++n) w += (n ? space : 0) + metrics.horizontalAdvance(texts[row[n]]);
    widths.push_back(w);
  }
  // One path per word, placed on its centred line, in the picture's columns.
  std::vector<std::pair<QPainterPath, QColor>> words;
  QPainterPath all;
  for (size_t r = 0; r < laid.size(); ++r) {
    double x = (W - widths[r]) / 2;
    const double baseline = top + metrics.ascent() + r * metrics.lineSpacing();
    for (size_t i : laid[r]) {
      QPainterPath path;
      path.addText(QPointF(x, baseline), font, texts[i]);
      all.addPath(path);
      words.emplace_back(path, colours[i]);
      x += metrics.horizontalAdvance(texts[i]) + space;
    }
  }
  const QRect textBounds = all.boundingRect().toAlignedRect();
  // The columns drawn into, the same room beside the text as above and below
  // it: a band no wider than its caption is cleared, painted and blended
  // without the clear columns a frame-wide one carries on every frame.
  const double tw = widths.empty() ? maxW : *std::max_element(widths.begin(), widths.end());
  const double textLeft = std::min<double>(textBounds.left(), (W - tw) / 2);
  const double textRight = std::max<double>(textBounds.right() + 1, (W + tw) / 2);
  const int bandLeft = std::clamp(int(std::floor(textLeft)) - margin, 0, W - 1) & ~1;
  const int bandRight = std::min(W, (std::clamp(int(std::ceil(textRight)) + margin, bandLeft + 1, W) + 1) & ~1);
  std::optional<Band> made = clearBand(QRect(bandLeft, bandTop, bandRight - bandLeft, bandBottom - bandTop), W, H);
  if (!made) return std::nullopt;
  Band& band = *made;
  const QPointF shift(-bandLeft, 0);  // from the picture's columns to the band's
  const QRect bounds = textBounds.translated(-bandLeft, 0);

  const QImage::Format maskFormat = QImage::Format_Alpha8;
  const auto filledMask = [&](QPointF offset) {
    QImage mask(band.image.size(), maskFormat);
    if (mask.isNull()) return mask;
    mask.fill(0);
    QPainter m(&mask);
    m.setRenderHint(QPainter::Antialiasing);
    m.setPen(Qt::NoPen);
    m.setBrush(Qt::black);
    m.translate(offset + shift);
    m.drawPath(all);
    return mask;
  };
  switch (look.effect) {
    case PresetLook::Effect::outline: {
      // Stroked with round joins before the fill, which covers its inner half:
      // the same as the filled letters grown by half the stroke's width.
      const double radius = look.outline * V / 2;
      QImage mask = filledMask({});
      if (mask.isNull()) return std::nullopt;
      const int grow = int(std::ceil(radius)) + 2;
      const QRect roi = bounds.adjusted(-grow, -grow, grow, grow);
      dilate(mask, roi, radius);
      paintMask(band.image, mask, roi, 0.9);
      break;
    }
    case PresetLook::Effect::shadow: {
      const double sigma = 8 * V / 2;
      QImage mask = filledMask({0, 3 * V});
      if (mask.isNull()) return std::nullopt;
      const int spread = int(std::ceil(3 * sigma + 3 * V)) + 2;
      const QRect roi = bounds.adjusted(-spread, -spread, spread, spread);
      gaussian(mask, roi, sigma);
      paintMask(band.image, mask, roi, 0.55);
      break;
    }
    case PresetLook::Effect::box: {
      const double P = 26 * V;
      const double height = boxHeight + 0.9 * P;
      const double boxTop = top + boxHeight + 0.55 * P - height;  // its bottom 0.55 P below the text rectangle's
      QPainter p(&band.image);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor::fromRgbF(0.05f, 0.05f, 0.06f, 0.82f));
      p.translate(shift);
      p.drawRoundedRect(QRectF((W - tw) / 2 - P, boxTop, tw + 2 * P, height), 22 * V, 22 * V);
      break;
    }
  }
  {
    QPainter p(&band.image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.translate(shift);
    for (const auto& [path, colour] : words) {
      p.setBrush(colour);
      p.drawPath(path);
    }
  }
  // Placed in the picture, whose rows count from the bottom.
  band.picture = Picture::fromBuffer(band.pixels)
                     .transformed(AffineTransform::translation(bandLeft, H - (bandTop + band.image.height())));
  if (band.picture.isEmpty()) return std::nullopt;
  return made;
}

}  // namespace pellavo
