#pragma once
// Small value rules of the editor's inspectors and shell: the align commands
// in the order the align bar shows them, how an angle set in the rotation
// control is stored, and how the editor's three columns share its width.

#include "engine/model/StudioScene.h"

#include <QString>

#include <optional>
#include <vector>

namespace pellavo {

namespace AlignBar {
struct Option {
  QString symbol;
  StudioScene::Align value;
  QString label;  // in the user's language
};
// The six commands, horizontal ones first; built anew so labels follow the language.
std::vector<Option> options();
}  // namespace AlignBar

// How the rotation control stores an angle set on its slider: near 0, ±90 and
// ±180 (strictly within 3°) snaps; otherwise whole degrees, then wrapped into
// (−180, 180]; none for no rotation.
std::optional<double> snapRotationAngle(double degrees);

struct EditorColumns {
  double layers = 0;
  double canvas = 0;
  double inspector = 0;
  bool operator==(const EditorColumns&) const = default;
};
// The layers panel, canvas and inspector widths for an editor `width` wide
// with the user's preferred inspector width; two 1-point separators between.
EditorColumns editorColumnWidths(double width, double preferredInspector);

}  // namespace pellavo
