#pragma once
// The capsule in the go-live window's header that shows where the broadcast
// goes: up to five platform badges with a status dot each and the number of
// destinations. A click opens the destination strip in a popover.

#include "platforms/account/Platform.h"
#include "studio/widgets/PressButton.h"

#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo {

class LiveCenter;

class LiveDestinationsButton : public PressButton {
  Q_OBJECT
 public:
  using Open = std::function<void(std::optional<Platform>)>;
  // `strip` builds the popover's content (the go-live window's destination
  // strip) with the callback to run when a destination is picked.
  using StripMaker = std::function<QWidget*(Open pick)>;

  LiveDestinationsButton(LiveCenter& lc, Open open, StripMaker strip = {}, QWidget* parent = nullptr);

  // Publishing, being changed, or with a status and an enabled account; platform order.
  std::vector<Platform> targets() const;
  // Red when failed, amber when not yet on air, else green.
  QColor dotColor(Platform platform) const;
  QString countText() const;
  bool shown() const { return popover_ && popover_->isVisible(); }
  void toggle();
  // What the strip runs when a destination is picked: closes, then opens.
  void pick(std::optional<Platform> platform);
  QSize sizeHint() const override;

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  LiveCenter& lc_;
  Open open_;
  StripMaker strip_;
  QPointer<QWidget> popover_;
};

}  // namespace pellavo
