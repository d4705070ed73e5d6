#pragma once
// The blocks every inspector of the scene editor is built from, so that all
// of them look and behave alike: the frame (a header over a scrolling column),
// the header row, the titled section, the collapsible "more" block, the
// header's delete button, the in-place name field, and the title row of a
// section that folds its controls away.

#include "platform/gfx/UiFont.h"
#include "studio/widgets/inspector/ValueBinding.h"  // what the sections built from these blocks edit through

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace pellavo {

class SmallPill;

// A 46-point row: the symbol, the title (one line) or a view in its place,
// then the trailing view after at least 6 points; a hairline below.
class InspectorHeader : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 47;  // the row and its hairline
  InspectorHeader(QString symbol, std::optional<QString> title, QWidget* titleView, QWidget* trailing,
                  QWidget* parent = nullptr);
  QString symbol() const { return symbol_; }
  // The title as drawn, cut to the room there is; empty when a view stands in its place.
  QString shownTitle() const;
  QWidget* titleView() const { return titleView_; }
  QSize sizeHint() const override { return {270, kHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QRectF titleRect() const;
  QString symbol_;
  std::optional<QString> title_;
  QWidget* titleView_;
  QWidget* trailing_;
};

// A titled block: the title at 11 points, 10 points above the content; padding
// 16 / 13 / 16 / 15 and a hairline along its bottom.
class PanelSection : public QWidget {
  Q_OBJECT
 public:
  PanelSection(const QString& title, QWidget* content, QWidget* parent = nullptr);
  QWidget* content() const { return content_; }
  void setTitle(const QString& title);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* content_;
  QLabel* title_;

 public:
  // A new section titled `title` at the end of `column`, made in `owner`; its
  // content's column (8 points between rows) to fill.
  static QVBoxLayout* addTo(QVBoxLayout* column, QWidget* owner, const QString& title);
};

// A chevron row that opens and closes its content with the quick spring. Always starts closed.
class MoreSection : public QWidget {
  Q_OBJECT
 public:
  MoreSection(const QString& title, QWidget* content, QWidget* parent = nullptr);
  bool isOpen() const { return open_; }
  void toggle();
  QAbstractButton* button() const { return button_; }
  // The chevron's turn, 0 closed to 90 open.
  double chevronAngle() const { return angle_; }
  // How much of the content shows, 0 closed to 1 open.
  double contentShown() const { return shown_; }

 private:
  QAbstractButton* button_;
  QWidget* holder_;
  bool open_ = false;
  double angle_ = 0;
  double shown_ = 0;
};

// The header's trash button (28 × 28); tooltip "Sil (Backspace)", no key of its own.
class DeleteButton : public QWidget {
  Q_OBJECT
 public:
  explicit DeleteButton(std::function<void()> action, QWidget* parent = nullptr);
  bool hovered() const { return hover_; }
  QSize sizeHint() const override { return {28, 28}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::function<void()> action_;
  bool hover_ = false;
};

// The in-place name field: frameless, written through on every keystroke.
class LayerTitle : public QLineEdit {
  Q_OBJECT
 public:
  LayerTitle(std::function<QString()> get, std::function<void(const QString&)> set, QWidget* parent = nullptr);
  // Reads the name again unless the user is typing in it.
  void refresh();
  bool hovered() const { return hover_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  std::function<QString()> get_;
  std::function<void(const QString&)> set_;
  bool hover_ = false;
};

// The title row of a folding section, 22 points high: a chevron turned down
// while open, the title in semibold, and, when there is a summary, a green dot
// before it in the secondary colour, cut to the room left.
class FoldToggle : public QAbstractButton {
  Q_OBJECT
 public:
  explicit FoldToggle(QString title, QWidget* parent = nullptr);
  void set(bool open, QString summary);
  bool isOpen() const { return open_; }
  // The summary as drawn, cut to the room there is.
  QString shownSummary() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double summaryLeft() const;
  QString title_;
  QString summary_;
  bool open_ = false;
};

// The small capsule for a folding section's one action; like the title row beside it, it takes no keyboard focus.
SmallPill* foldCapsule(const QString& title, const QString& symbol, QWidget* parent);

// The common frame: a header over a scroll area without indicators holding a
// leading-aligned column with no spacing.
class InspectorFrame : public QWidget {
  Q_OBJECT
 public:
  InspectorFrame(InspectorHeader* header, QWidget* parent = nullptr);
  InspectorHeader* header() const { return header_; }
  // Adds a section (or any section-like editor) below the others.
  void addSection(QWidget* section);
  QVBoxLayout* column() const { return column_; }

 private:
  InspectorHeader* header_;
  QScrollArea* scroll_;
  QVBoxLayout* column_;
};

}  // namespace pellavo
