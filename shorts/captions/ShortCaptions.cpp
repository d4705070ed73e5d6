#include "shorts/captions/ShortCaptions.h"

#include "editor/model/CaptionPhrases.h"
#include "platform/gfx/UiFont.h"
#include "speech/whisper/WhisperWords.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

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

// A soft copy: shrunk and grown back smoothly, about `radius` pixels wide.
QImage blurred(const QImage& image, double radius) {
  const double factor = std::max(1.0, radius / 2);
  const QSize small(std::max(1, int(image.width() / factor)), std::max(1, int(image.height() / factor)));
  return image.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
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

std::optional<Picture> ShortCaptions::drawPhrase(double t, double width, double height) {
  auto image = drawImage(t, width, height);
  if (!image) return std::nullopt;
  return Picture::fromImage(*image);
}

std::optional<QImage> ShortCaptions::drawImage(double t, double width, double height) {
  if (!std::isfinite(t) || !std::isfinite(width) || !std::isfinite(height) || width < 1 || height < 1 ||
      width > 16384 || height > 16384)
    return std::nullopt;
  const auto after = std::upper_bound(phrases_.begin(), phrases_.end(), t + 0.02,
                                      [](double time, const Phrase& p) { return time < p.start; });
  if (after == phrases_.begin()) return std::nullopt;
  const size_t index = size_t(after - phrases_.begin()) - 1;
  const Phrase& phrase = phrases_[index];
  if (t > phrase.end + 0.3 || (after != phrases_.end() && t > after->start)) return std::nullopt;
  size_t spoken = 0;
  for (size_t w = 0; w < phrase.words.size(); ++w)
    if (phrase.words[w].start <= t + 0.02) spoken = w;
  const int W = int(width), H = int(height);
  const QString key = QStringLiteral("%1|%2|%3x%4").arg(index).arg(spoken).arg(W).arg(H);
  QImage picture;
  {
    std::lock_guard guard(lock_);
    picture = cache_.value(key);
  }
  if (picture.isNull()) {
    auto made = renderPhrase(index, spoken, W, H);
    std::lock_guard guard(lock_);
    ++renders_;
    if (!made) return std::nullopt;
    if (cache_.size() >= 65) cache_.clear();
    cache_.insert(key, *made);
    picture = *made;
  }
  const double e = t - phrase.start;
  if (e < 0 || e >= 0.11) return picture;
  const double k = 1 - std::pow(1 - e / 0.11, 3);
  const double s = 0.95 + 0.05 * k;
  QImage popped = transparentImage(W, H);
  if (popped.isNull()) return std::nullopt;
  QPainter p(&popped);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setOpacity(k);
  const QPointF centre(W / 2.0, style_.y * H);
  p.translate(centre);
  p.scale(s, s);
  p.translate(-centre);
  p.drawImage(0, 0, picture);
  p.end();
  return popped;
}

std::optional<QImage> ShortCaptions::renderPhrase(size_t index, size_t spoken, int W, int H) const {
  QImage image = transparentImage(W, H);
  if (image.isNull()) return std::nullopt;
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
  const double bottom = centre - u;               // from the bottom edge
  const double top = H - (bottom + boxHeight);    // in image rows

  std::vector<double> widths;
  for (const auto& row : laid) {
    double w = 0;
    for (size_t n = 0; n < row.size(); ++n) w += (n ? space : 0) + metrics.horizontalAdvance(texts[row[n]]);
    widths.push_back(w);
  }
  // One path per word, placed on its centred line.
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
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor outlineColour = QColor::fromRgbF(0, 0, 0, 0.9f);
  switch (look.effect) {
    case PresetLook::Effect::outline: {
      QPen pen(outlineColour, look.outline * V, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
      p.setPen(pen);
      p.setBrush(outlineColour);
      p.drawPath(all);
      break;
    }
    case PresetLook::Effect::shadow: {
      QImage shadow = transparentImage(W, H);
      if (shadow.isNull()) return std::nullopt;
      {
        QPainter s(&shadow);
        s.setRenderHint(QPainter::Antialiasing);
        s.setPen(Qt::NoPen);
        s.setBrush(QColor::fromRgbF(0, 0, 0, 0.55f));
        s.translate(0, 3 * V);
        s.drawPath(all);
      }
      p.drawImage(0, 0, blurred(shadow, 8 * V));
      break;
    }
    case PresetLook::Effect::box: {
      const double tw = widths.empty() ? maxW : *std::max_element(widths.begin(), widths.end());
      const double P = 26 * V;
      const double height = boxHeight + 0.9 * P;
      const double y = bottom - 0.55 * P;
      p.setPen(Qt::NoPen);
      p.setBrush(QColor::fromRgbF(0.05f, 0.05f, 0.06f, 0.82f));
      p.drawRoundedRect(QRectF((W - tw) / 2 - P, H - (y + height), tw + 2 * P, height), 22 * V, 22 * V);
      break;
    }
  }
  p.setPen(Qt::NoPen);
  for (const auto& [path, colour] : words) {
    p.setBrush(colour);
    p.drawPath(path);
  }
  p.end();
  return image;
}

}  // namespace pellavo
