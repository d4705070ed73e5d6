#pragma once
// The destinations list under the go-live stage: a header with the count, one
// card per destination that is ready or switched on, an add tile, and the
// engine's notes; or one large card inviting to add the first destination.

#include "platforms/account/Platform.h"
#include "live/window/LiveWindowLinks.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace pellavo {

class DestinationCard;
class LiveCenter;

class DestinationStrip : public QWidget {
  Q_OBJECT
 public:
  using Open = std::function<void(std::optional<Platform>)>;
  // The strip keeps its own `links`: a caller's may be gone while its cards still call them.
  DestinationStrip(LiveCenter& lc, LiveWindowServices links, Open open, QWidget* parent = nullptr);

  QList<DestinationCard*> cards() const { return cards_; }
  DestinationCard* card(Platform platform) const;
  bool showsEmptyCard() const;
  bool showsAddTile() const;
  QString countText() const;
  QStringList notes() const;
  void openAdd();

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void refresh();
  void layoutGrid();

  LiveCenter& lc_;
  const LiveWindowServices links_;
  Open open_;
  QLabel* count_;
  QWidget* empty_;
  QWidget* grid_;
  QWidget* add_;
  QWidget* notes_;
  QVBoxLayout* notesLayout_;
  QList<DestinationCard*> cards_;
  QList<Platform> shown_;
  int columns_ = 0;
};

}  // namespace pellavo
