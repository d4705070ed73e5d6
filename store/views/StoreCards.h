#pragma once
// The top of the discover page: a sideways pager of equally wide cards, the
// wide hero card of one collection (a panel tinted from its first cover, and
// the cover itself), and the smaller feature card with a round picture.

#include "store/views/StoreRoute.h"
#include "studio/widgets/PressButton.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

class QScrollArea;

namespace pellavo {

class StoreMedia;

class StoreCarousel : public QWidget {
  Q_OBJECT
 public:
  StoreCarousel(std::vector<QWidget*> cards, int perPage, int height, QWidget* parent = nullptr);
  // Card width for the width the pager offers its content (its own less the side margins).
  static double cardWidth(double offered, size_t count, int perPage);
  bool scrolls() const { return int(cards_.size()) > perPage_; }
  const std::vector<QWidget*>& cards() const { return cards_; }

 protected:
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<QWidget*> cards_;
  int perPage_;
  QScrollArea* scroll_ = nullptr;
  QWidget* strip_ = nullptr;
};

class StoreWallView;

class StoreHeroCard : public QWidget {
  Q_OBJECT
 public:
  StoreHeroCard(const QString& eyebrow, const QString& title, const QString& subtitle, const QString& detail,
                std::vector<StoreCenter::Item> items, std::function<void(const StoreCenter::Item&)> open,
                std::function<void()> action, const StorePictureLoader& pictures, QWidget* parent = nullptr);
  // The panel colour from a cover: chroma-weighted mean of a 12 × 12
  // reduction, its hue, saturation ×1.25 up to 0.6, brightness 0.27.
  static QColor coverTint(const QImage& picture);
  const std::optional<QColor>& tint() const { return tint_; }
  QColor panelColour() const;
  QAbstractButton* panel() const { return panel_; }
  StoreMedia* media() const { return media_; }
  // The collection's moving wall over the still (none while stills only).
  StoreWallView* wall() const { return wall_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The panel and its fade in the cover's tint (grey without a cover).
  void retint();

  std::vector<StoreCenter::Item> items_;
  std::function<void(const StoreCenter::Item&)> open_;
  std::optional<QColor> tint_;
  QAbstractButton* panel_ = nullptr;
  StoreMedia* media_ = nullptr;
  StoreWallView* wall_ = nullptr;
  QWidget* fade_ = nullptr;
};

class StoreFeatureCard : public PressButton {
  Q_OBJECT
 public:
  struct Icons {
    std::vector<StoreCenter::Item> items;
  };
  struct Symbol {
    QString name;
  };
  using Art = std::variant<StoreCenter::Item, Icons, Symbol>;
  StoreFeatureCard(const QString& eyebrow, const QString& title, const QString& text, Art art,
                   std::function<void()> action, const StorePictureLoader& pictures, QWidget* parent = nullptr);
  const QString& eyebrow() const { return eyebrow_; }
  const QString& title() const { return title_; }
  const Art& art() const { return art_; }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  QString eyebrow_, title_, text_;
  Art art_;
  QWidget* artView_ = nullptr;
  QWidget* texts_ = nullptr;
};

}  // namespace pellavo
