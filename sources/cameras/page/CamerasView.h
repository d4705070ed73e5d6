#pragma once
// The cameras page: every camera the switcher knows as a card in an adaptive
// grid, ended by the add-camera tile while a kind can still be added, and a
// hint below. The page keeps one thing of its own: which card's set-up guide
// is open. Its header (title, subtitle, the studio-wide camera switch) is
// handed to the section header by the page's maker.

#include "sources/cameras/page/CameraCard.h"

#include <QPointer>
#include <QScrollArea>

#include <optional>
#include <vector>

class QLabel;

namespace pellavo {

class AddCameraTile;
class CameraSwitch;
class Switcher;

class CamerasView : public QScrollArea {
  Q_OBJECT
 public:
  static constexpr int kMinCell = 216, kMaxCell = 300, kColumnGap = 14, kRowGap = 16;
  CamerasView(Switcher& sw, CameraPageServices hooks, QWidget* parent = nullptr);
  ~CamerasView() override;

  QString title() const;
  QString subtitle() const;
  // The studio-wide camera switch for the header's trailing end.
  QWidget* headerTrailing() const;

  // Columns of the grid for a page of `width`.
  static int columns(int width);
  const std::optional<QString>& guide() const { return guide_; }
  void toggleGuide(const QString& id);
  void openGuide(const QString& id);
  std::vector<CameraCard*> cards() const { return cards_; }
  CameraCard* card(const QString& id) const;
  // Null while every kind is added.
  AddCameraTile* tile() const;
  QLabel* hint() const { return hint_; }
  // Lays the grid out now (it otherwise follows on the next turn of the event loop).
  void relayout();
  const CameraPageServices& services() const { return hooks_; }

 signals:
  void subtitleChanged();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void scheduleLayout();
  Switcher& sw_;
  CameraPageServices hooks_;
  std::optional<QString> guide_;
  QWidget* grid_ = nullptr;
  std::vector<CameraCard*> cards_;
  AddCameraTile* tile_ = nullptr;
  QLabel* hint_ = nullptr;
  QPointer<CameraSwitch> switch_;
  QString lastSubtitle_;
  bool layoutPending_ = false;
};

}  // namespace pellavo
