#pragma once
// A knob with its title above and its value under it, and optionally a small
// action button below; the whole cell carries one help text.

#include <QWidget>

#include <functional>
#include <optional>

namespace pellavo {

class MixerText;
class PressButton;

class KnobCell : public QWidget {
  Q_OBJECT
 public:
  struct Action {
    QString title;
    std::function<void()> run;
  };
  KnobCell(const QString& title, const QString& value, const QString& help, std::optional<Action> action,
           QWidget* knob, QWidget* parent = nullptr);
  void setValueText(const QString& value);
  QString valueText() const;
  PressButton* actionButton() const { return button_; }
  QWidget* knob() const { return knob_; }

 private:
  MixerText* value_;
  QWidget* knob_;
  PressButton* button_ = nullptr;
};

}  // namespace pellavo
