#pragma once
// The small views the agent chat is made of, shared by every panel that talks
// to an agent: the icon button, the badge, the typing dots, the reply text and
// a label in one of the studio's text styles.

#include "platform/gfx/UiFont.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/PressButton.h"

#include <QLabel>
#include <QTextBrowser>
#include <QTimer>

#include <functional>
#include <optional>

namespace pellavo {

// A label whose colour is a label style of the studio look, resolved when drawn.
class AgentLabel : public QLabel {
  Q_OBJECT
 public:
  enum class Tone { primary, secondary, tertiary, warning };
  AgentLabel(const QString& text, double px, gfx::UiWeight weight, Tone tone, QWidget* parent = nullptr);
  Tone tone() const { return tone_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Tone tone_;
};

// A symbol at the size it takes beside text of `px`, in a label tone.
class AgentSymbol : public QWidget {
  Q_OBJECT
 public:
  AgentSymbol(QString symbol, double px, AgentLabel::Tone tone, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString symbol_;
  AgentLabel::Tone tone_;
};

class ChatIconButton : public PressButton {
  Q_OBJECT
 public:
  ChatIconButton(const QString& symbol, const QString& help, bool active, std::function<void()> action,
                 QWidget* parent = nullptr);
  QSize sizeHint() const override { return {32, 26}; }
  bool active() const { return active_; }
  void setActive(bool active);
  const QString& symbol() const { return symbol_; }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  QString symbol_;
  bool active_;
};

// A small bordered text button.
class AgentSmallButton : public PressButton {
  Q_OBJECT
 public:
  explicit AgentSmallButton(const QString& title, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;
};

class AgentBadge : public QWidget {
  Q_OBJECT
 public:
  explicit AgentBadge(const QString& symbol, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {50, 50}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString symbol_;
};

class TypingDots : public QWidget {
  Q_OBJECT
 public:
  explicit TypingDots(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {23, 12}; }
  // The rise of dot `index` (0…2) at `seconds`, 0 at rest and 1 at the top.
  static double rise(int index, double seconds);
  bool moving() const { return tick_.isActive(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void follow();
  QTimer tick_;
};

// One reply: Markdown where it reads as such, plain text otherwise, selectable,
// as tall as its text at the width it is given.
class AgentText : public QTextBrowser {
  Q_OBJECT
 public:
  explicit AgentText(const QString& text, QWidget* parent = nullptr);
  void setReply(const QString& text);
  const QString& reply() const { return text_; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {40, heightForWidth(std::max(width(), 40))}; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 public:
  // Colours the text for the window's appearance again.
  void restyle();

 private:
  QString text_;
  std::optional<Appearance> styledFor_;
};

}  // namespace pellavo
