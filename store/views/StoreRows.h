#pragma once
// The store's two shapes of item lists: the large two-column grid of rich
// rows, and the compact strip of small rows in columns of three that pages
// sideways; with the creator byline every row shows.

#include "store/views/StoreRoute.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/PressButton.h"

#include <QFont>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

class QScrollArea;

class QAbstractButton;

namespace pellavo {

class StoreGetButton;

// Text drawn in at most `lines` lines, the last one elided.
class StoreText : public QWidget {
  Q_OBJECT
 public:
  StoreText(QString text, double px, int weight, bool secondary, int lines, QWidget* parent = nullptr);
  const QString& text() const { return text_; }
  void setText(QString text);
  // Drawn in this colour instead of the primary or secondary one.
  void setColour(AdaptiveColor colour) { colour_ = colour; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return lines_ > 1; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
  double px_;
  int weight_;
  bool secondary_;
  int lines_;
  std::optional<AdaptiveColor> colour_;
};

// Why the last get of an item failed, in the warning colour, in place of
// `standIn` (which comes back when the text goes); follows the store.
class StoreRowProblem : public StoreText {
  Q_OBJECT
 public:
  StoreRowProblem(StoreCenter& shop, QString id, QWidget* standIn, int lines, QWidget* parent = nullptr);

 private:
  void follow(const StoreCenter& shop);
  QString id_;
  QWidget* standIn_;
};

// A button whose children are its label: clicks anywhere on it are its own.
class StoreClickArea : public PressButton {
  Q_OBJECT
 public:
  explicit StoreClickArea(double pressScale, QWidget* parent = nullptr);
  // Children stop taking the mouse, so the area gets every click.
  void adopt(QWidget* child);

 protected:
  void paintLabel(QPainter&, const QRectF&) override {}
};

class StoreByline : public QWidget {
  Q_OBJECT
 public:
  StoreByline(const StoreCenter::Item& item, std::optional<QString> prefix, QWidget* parent = nullptr);
  bool sealShown() const { return seal_; }
  QString text() const;

 private:
  bool seal_ = false;
  QString text_;
};

// The lines of `text` in `width`, at most `lines`, the last one elided.
QStringList storeLaidOut(const QString& text, const QFont& font, double width, int lines);

// A row of an item in either size: the item, whether the hairline runs under
// it, its get button and its problem line.
class StoreItemRow : public QWidget {
  Q_OBJECT
 public:
  const StoreCenter::Item& item() const { return item_; }
  bool separator() const { return separator_; }
  StoreGetButton* getButton() const { return get_; }
  StoreRowProblem* problem() const { return problem_; }

 protected:
  StoreItemRow(const StoreCenter::Item& item, bool separator, QWidget* parent)
      : QWidget(parent), item_(item), separator_(separator) {}

  StoreCenter::Item item_;
  bool separator_;
  StoreGetButton* get_ = nullptr;
  StoreRowProblem* problem_ = nullptr;
};

class StoreLargeRow : public StoreItemRow {
  Q_OBJECT
 public:
  StoreLargeRow(const StoreCenter::Item& item, const StoreActions& actions, bool separator, StoreCenter& shop,
                QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QWidget* texts_ = nullptr;
};

class StoreLargeGrid : public QWidget {
  Q_OBJECT
 public:
  StoreLargeGrid(const std::vector<StoreCenter::Item>& items, const StoreActions& actions, StoreCenter& shop,
                 QWidget* parent = nullptr);
  // Whether the item at `index` of `count` draws the hairline: every row but the last grid row.
  static bool separatorAt(size_t index, size_t count);
  const std::vector<StoreLargeRow*>& rows() const { return rows_; }

 private:
  std::vector<StoreLargeRow*> rows_;
};

class StoreCompactRow : public StoreItemRow {
  Q_OBJECT
 public:
  StoreCompactRow(const StoreCenter::Item& item, const StoreActions& actions, bool separator, StoreCenter& shop,
                  QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

class StoreCompactGrid : public QWidget {
  Q_OBJECT
 public:
  StoreCompactGrid(const std::vector<StoreCenter::Item>& items, const StoreActions& actions, StoreCenter& shop,
                   QWidget* parent = nullptr);
  // Column width for a visible width: half of it less the gap, less the peek with three or more columns.
  static double columnWidth(double visible, size_t columns);
  size_t columnCount() const { return columns_.size(); }
  bool scrolls() const { return columns_.size() >= 3; }
  const std::vector<StoreCompactRow*>& rows() const { return rows_; }
  // The round arrows over the edges that show, and move to, the columns past them.
  QAbstractButton* backArrow() const { return back_; }
  QAbstractButton* nextArrow() const { return next_; }

 protected:
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();
  void step(int by);
  void placeArrows();
  QScrollArea* scroll_ = nullptr;
  QAbstractButton* back_ = nullptr;
  QAbstractButton* next_ = nullptr;
  QWidget* strip_ = nullptr;
  std::vector<QWidget*> columns_;
  std::vector<StoreCompactRow*> rows_;
};

}  // namespace pellavo
