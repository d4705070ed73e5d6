#pragma once
// The one control of a colour setting: a small chip, with an optional title
// beside it, that opens the colour panel in the window's popover on its
// leading side. The panel writes through the same binding, so the chip and
// whatever owns the colour follow every change while it is open.

#include "studio/widgets/color/ColorPanel.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace pellavo {

class Popover;

class ColorField : public QWidget {
  Q_OBJECT
 public:
  // `title` is shown as given (already in the user's language); `sw` is the
  // switcher whose edited scene gives the panel its shelf of scene colours
  // (none: the shelf has none).
  ColorField(const QString& title, ColorBinding color, bool alpha, Switcher* sw, QWidget* parent = nullptr);
  ~ColorField() override;

  bool isOpen() const;
  void setOpen(bool open);
  ColorPanel* panel() const;
  QWidget* chip() const { return chip_; }
  RGBA color() const { return binding_.get(); }
  // Reads the binding again (a change made elsewhere).
  void refresh();
  // The chip's border opacity and width now.
  double borderOpacity() const;
  double borderWidth() const { return isOpen() ? 1.25 : 1; }

 signals:
  void openChanged(bool open);

 private:
  friend class ColorFieldChip;
  void updateTexts();

  QString title_;
  ColorBinding binding_;
  bool alpha_;
  QPointer<Switcher> sw_;
  QWidget* chip_ = nullptr;
  QLabel* label_ = nullptr;
  QPointer<Popover> popover_;
  double hover_ = 0;  // 0 away, 1 over; animated
};

}  // namespace pellavo
