#pragma once
// The pieces of the editor's floating toolbar: the tool slot (a main button
// and an optional menu chevron), its glyph, the zoom slot, and the drop-down
// panel with its rows, note and divider. They hold no model state: the
// toolbar hands each its texts, flags and actions; they keep their hover.

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;
class QRectF;

namespace pellavo {

// A symbol, or for "T" the letter drawn as text 3 points larger and light.
struct ToolGlyph {
  QString symbol;
  double size = 17;
  void paint(QPainter& painter, const QRectF& box, const QColor& color) const;
};

class ToolSlot : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMainWidth = 38;
  static constexpr int kChevronWidth = 16;
  static constexpr int kHeight = 36;
  ToolSlot(const QString& help, QString symbol, std::function<void()> action,
           std::function<void()> chevron = {}, QWidget* parent = nullptr);

  void setSymbol(const QString& symbol);
  QString symbol() const { return glyph_.symbol; }
  void setActive(bool active);
  void setPressed(bool pressed);
  bool active() const { return active_; }
  bool pressed() const { return pressed_; }
  bool hasChevron() const { return bool(chevron_); }
  QRect mainRect() const { return {0, 0, kMainWidth, kHeight}; }
  QRect chevronRect() const { return {kMainWidth, 0, kChevronWidth, kHeight}; }
  // Clicks as the user makes them.
  void clickMain();
  void clickChevron();
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QString help_;
  ToolGlyph glyph_;
  std::function<void()> action_;
  std::function<void()> chevron_;
  bool active_ = false;
  bool pressed_ = false;
  bool hover_ = false;
  bool hoverChevron_ = false;
};

class ZoomSlot : public QWidget {
  Q_OBJECT
 public:
  explicit ZoomSlot(std::function<void()> action, QWidget* parent = nullptr);
  void setPercent(long long percent);
  void setPressed(bool pressed);
  long long percent() const { return percent_; }
  QString text() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::function<void()> action_;
  long long percent_ = 100;
  bool pressed_ = false;
  bool hover_ = false;
};

// The drop-down: its rows in a column, 6 points of padding, at least 230 wide,
// on a rounded panel with a shadow (drawn inside its margins).
class ToolMenuPanel : public QWidget {
  Q_OBJECT
 public:
  // Room around the panel for its shadow.
  static constexpr int kShadow = 18;
  explicit ToolMenuPanel(QWidget* parent = nullptr);
  void addRow(QWidget* row);
  // The panel's own rectangle inside the widget.
  QRect panelRect() const;
  QSize sizeHint() const override;
  // Fade and scale about the bottom-left corner, 0 hidden to 1 shown.
  void setShown(double amount);
  double shown() const { return shown_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* body_;
  double shown_ = 1;
};

class ToolMenuRow : public QWidget {
  Q_OBJECT
 public:
  ToolMenuRow(bool checked, const QString& symbol, const QString& title, std::optional<QString> trailing,
              std::function<void()> action, QWidget* parent = nullptr);
  bool checked() const { return checked_; }
  QString title() const { return title_; }
  std::optional<QString> trailing() const { return trailing_; }
  QString symbol() const { return symbol_; }
  // Where the title starts: 22 without a symbol, 52 with one (after the 4-point padding).
  double titleLeft() const;
  void trigger();
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool checked_;
  QString symbol_;
  QString title_;
  std::optional<QString> trailing_;
  std::function<void()> action_;
  bool hover_ = false;
};

class ToolMenuNote : public QWidget {
  Q_OBJECT
 public:
  explicit ToolMenuNote(const QString& text, QWidget* parent = nullptr);
  QString text() const { return text_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

class ToolMenuDivider : public QWidget {
  Q_OBJECT
 public:
  explicit ToolMenuDivider(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {30, 11}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace pellavo
