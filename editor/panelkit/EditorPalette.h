#pragma once
// The editor's colours in their dark and light pairs, and the time code its
// panels show.

#include <QColor>
#include <QString>

namespace pellavo {

struct EditorPalette {
  bool dark = true;

  // The dark value in a dark palette, else the light one ("#RRGGBB" or "#RRGGBBAA").
  QColor hexColor(const char* darkHex, const char* lightHex) const;

  QColor window() const { return hexColor("#09090B", "#DEDEE4"); }
  QColor sidePanel() const { return hexColor("#18181B", "#FAFAFC"); }
  QColor viewerPanel() const { return hexColor("#101012", "#ECECF0"); }
  QColor timelinePanel() const { return hexColor("#141416", "#F4F4F7"); }
  QColor text() const { return dark ? QColor(255, 255, 255, 245) : QColor(0, 0, 0, 230); }
  QColor dim() const { return dark ? QColor(255, 255, 255, 168) : QColor(0, 0, 0, 158); }
  QColor disabled() const { return dark ? QColor(255, 255, 255, 107) : QColor(0, 0, 0, 107); }
  // The fill of a highlighted or capsule control: white at 8.5 % / black at 6 %.
  QColor faint() const { return dark ? QColor(255, 255, 255, 22) : QColor(0, 0, 0, 15); }
  QColor hairline() const { return dark ? QColor(255, 255, 255, 18) : QColor(0, 0, 0, 18); }
};

// "HH:MM:SS:FF" of a time at a frame rate. A rate below 1 counts as 1; a
// time that is not finite, negative or too large to count in frames shows
// "00:00:00:00".
QString editorTimecode(double seconds, double fps);

}  // namespace pellavo
