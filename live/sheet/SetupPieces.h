#pragma once
// Small painted pieces the set-up sections share: the tinted card, a symbol,
// a wrapping secondary label, a labelled field and the warning line.

#include "studio/widgets/TintLabel.h"

#include <QLineEdit>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace pellavo {

// Content on the primary colour at `fill` inside a rounded rectangle, outlined at `border` (0: none).
class SetupCard : public QWidget {
  Q_OBJECT
 public:
  SetupCard(double fill, double border, double radius, int padding, QWidget* parent = nullptr);
  QVBoxLayout* column() const { return column_; }
  // The common card of the set-up sections.
  static SetupCard* standard(QWidget* parent = nullptr) { return new SetupCard(0.045, 0.08, 12, 14, parent); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double fill_, border_, radius_;
  QVBoxLayout* column_;
};

class SetupSymbol : public QWidget {
  Q_OBJECT
 public:
  SetupSymbol(QString name, double px, TintLabel::Colour colour, QWidget* parent = nullptr, double boxWidth = 0);
  const QString& name() const { return name_; }
  void setName(QString name);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString name_;
  double px_;
  TintLabel::Colour colour_;
};

// A small medium-weight caption over the field; both go into `column`.
void addLabelled(QVBoxLayout* column, const QString& caption, QWidget* field);
// A text field that writes through `write` on every edit; `name` finds it again.
QLineEdit* boundField(const QString& name, const QString& text, const QString& placeholder, bool secret,
                      std::function<void(QString)> write, QWidget* parent = nullptr);
// The triangle and a text in one colour.
QWidget* warningLine(const QString& text, TintLabel::Colour colour, bool selectable, QWidget* parent = nullptr);

}  // namespace pellavo
