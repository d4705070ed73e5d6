#pragma once
// Burned-in captions: a few words at a time in large type, the spoken word
// lit in the accent colour and, now and then, one emphasised keyword too;
// each new phrase pops in. Made once per word list, language and style;
// drawPhrase may be called from any thread.

#include "editor/model/EditorEdit.h"
#include "platform/picture/Picture.h"
#include "speech/silencecut/SilenceCut.h"

#include <QHash>
#include <QImage>
#include <QLocale>
#include <QSet>
#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pellavo {

class ShortCaptions {
 public:
  struct Phrase {
    std::vector<SilenceCut::Span> words;
    double start = 0;
    double end = 0;
  };

  ShortCaptions(const std::vector<SilenceCut::Span>& words, const std::optional<QString>& language,
                const EditorEdit::CaptionStyle& style);

  // A transparent W x H picture with the caption of time `t`; none when no
  // caption shows then or the picture cannot be made.
  std::optional<Picture> drawPhrase(double t, double width, double height);
  // The same as pixels, first row at the top.
  std::optional<QImage> drawImage(double t, double width, double height);

  const std::vector<Phrase>& phrases() const { return phrases_; }
  // Phrase index → index of its emphasised word.
  const std::map<size_t, size_t>& emphasized() const { return emphasized_; }
  const QLocale& locale() const { return locale_; }
  // The word as drawn: upper-cased in the caption language unless kept as written.
  QString shownWord(const QString& text) const;
  // Phrases rendered since creation (the cache's misses).
  int renders() const;

 private:
  // The rows of the W x H picture that the caption covers: drawing, blurring
  // and copying only those keeps a render within a frame's time.
  struct Band {
    PixelBufferRef pixels;  // the caption's rows and columns, transparent around it
    QImage image;           // the same pixels, painted through Qt (not a copy)
    int left = 0, top = 0;  // its first column and row in the W x H picture
    int width = 0, height = 0;
    Picture picture;        // the band's pixels placed in the W x H picture
  };
  struct Shown {
    size_t phrase = 0, spoken = 0;
    int width = 0, height = 0;
    double since = 0;  // seconds since the phrase began
    QString key;
  };
  std::optional<Shown> shownAt(double t, double width, double height) const;
  std::shared_ptr<const Band> band(const Shown& shown);
  std::optional<Band> renderPhrase(size_t phrase, size_t spoken, int width, int height) const;
  // The phrase as renderPhrase sets it at the full size (the shorter side
  // 1080), made smaller for a smaller picture.
  std::optional<Band> renderAtFullSize(size_t phrase, size_t spoken, int width, int height) const;
  static std::optional<Band> shrunk(const Band& full, int width, int height);
  // A transparent band over `area` of a W x H picture.
  static std::optional<Band> clearBand(const QRect& area, int width, int height);
  // Ease-out of the pop-in, 0 to 1; none once it is over.
  static std::optional<double> popIn(double since);

  std::vector<Phrase> phrases_;
  EditorEdit::CaptionStyle style_;
  QSet<QString> keep_;
  QLocale locale_;
  std::map<size_t, size_t> emphasized_;
  mutable std::mutex lock_;
  QHash<QString, std::shared_ptr<const Band>> cache_;
  int64_t cacheBytes_ = 0;  // the cached bands' pixels
  int renders_ = 0;
  // The last whole picture handed out as pixels, so that asking again for the
  // same phrase, word and size gives the same image.
  QString wholeKey_;
  QImage whole_;
};

// The opaque colour of an accent.
QColor captionAccent(EditorEdit::CaptionStyle::Accent accent);

}  // namespace pellavo
