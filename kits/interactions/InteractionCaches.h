#pragma once
// Process-wide bitmap caches of the interaction renderer: finished shapes
// (shadow, shine, polygon outline, metal frame), text boxes in the system
// font, and initials avatars. Bitmaps are premultiplied sRGB QImages with the
// first row at the top; a hit returns the very image stored before, so the
// compositor's texture cache (keyed by QImage::cacheKey) hits as well.
// Any thread; each lock is held only while looking up or storing.

#include "kits/interactions/InteractionNode.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <mutex>
#include <optional>

namespace pellavo::interaction {

class ShapeCache {
 public:
  static constexpr qint64 kMaxBytes = 33554432;
  static constexpr int kMaxKeys = 400;
  static constexpr double kMaxSide = 6000;

  struct Entry {
    QImage image;
    double pad = 0;
  };

  // Process-wide: a cache of drawn shapes, since one shape is drawn once whichever interaction shows it.
  static ShapeCache& shared();

  std::optional<Entry> image(const InteractionNode& node, double scale);
  static std::optional<Entry> render(const InteractionNode& node, double width, double height, double scale);
  static QString key(const InteractionNode& node, double width, double height, double scale);

  // For tests: what is held.
  qint64 bytes() const;
  int count() const;
  void clear();
  void insert(const QString& key, const Entry& entry);

 private:
  mutable std::mutex lock_;
  QHash<QString, Entry> cache_;
  QStringList order_;
  qint64 bytes_ = 0;
};

class TextCache {
 public:
  static constexpr qint64 kMaxBytes = 33554432;
  static constexpr int kMaxKeys = 600;
  static constexpr int kMaxSide = 8192;

  // Process-wide: a cache of laid-out texts, since one text is laid out once whichever interaction shows it.
  static TextCache& shared();

  std::optional<QImage> image(const QString& text, double size, int weight, uint32_t color, const QString& align,
                              double width, double height);
  static QFont::Weight fontWeight(int weight);

  qint64 bytes() const;
  int count() const;
  void clear();
  void insert(const QString& key, const QImage& image);

 private:
  mutable std::mutex lock_;
  QHash<QString, QImage> cache_;
  QStringList order_;
  qint64 bytes_ = 0;
};

class Initials {
 public:
  static constexpr int kMaxEntries = 400;

  // Process-wide: a cache of initials pictures, since a name's initials are drawn once whichever interaction shows them.
  static Initials& shared();

  std::optional<QImage> image(const QString& name, double size);
  // The letter and the palette index the avatar of `name` shows.
  static QString letter(const QString& name);
  static int colorIndex(const QString& name);
  static uint32_t paletteColor(int index);

  int count() const;
  void clear();

 private:
  mutable std::mutex lock_;
  QHash<QString, QImage> cache_;
};

// The family every interaction bitmap is set in: Inter when installed, else
// the application font.
QString interactionFontFamily();
// 0xRRGGBBAA as a QColor.
QColor interactionColor(uint32_t rgba);

}  // namespace pellavo::interaction
