#pragma once
// The recently chosen colours of the colour panels of one window, kept in the
// settings store it is made with. The view that owns the colour fields (or
// their window) makes one as its child; a field's panel takes the nearest one
// among the field's ancestors and, without one, shows and keeps no recent
// colours.

#include "engine/model/StudioScene.h"

#include <QObject>

#include <vector>

class QWidget;

namespace pellavo {

class Defaults;

class RecentColors : public QObject {
  Q_OBJECT
 public:
  RecentColors(Defaults& settings, QObject* parent);

  // Most recent first.
  std::vector<RGBA> colors() const;
  // Makes `color` the most recent one.
  void record(const RGBA& color);

  // The one held by `widget` or the nearest of its ancestors; none when none holds one.
  static RecentColors* near(const QWidget* widget);

 private:
  Defaults& settings_;
};

}  // namespace pellavo
