#pragma once
// The five ready-made titles as painted tiles: a click adds the title at the
// playhead (tied to the main-story clip there) and selects it; a drag hands
// "pellavo-title:" and the preset's name to the timeline, which adds it where
// it is dropped. While the edit has no clips the tiles rest.

#include "editor/model/TitlePreset.h"
#include "studio/widgets/Palette.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QAbstractButton;
class QLabel;

namespace pellavo {

class EditorDocument;

class EditorTitleShelf final : public QWidget {
  Q_OBJECT
 public:
  EditorTitleShelf(EditorDocument& doc, PanelTones p, QWidget* parent = nullptr);
  void setDark(bool dark);
  // In shelf order.
  QAbstractButton* tile(TitlePreset preset) const;
  QString caption() const;
  // The text a drag of `preset` carries.
  static QString dragText(TitlePreset preset);

 private:
  void follow();

  QPointer<EditorDocument> doc_;
  PanelTones p_;
  QLabel* caption_ = nullptr;
  std::vector<QAbstractButton*> tiles_;
};

}  // namespace pellavo
