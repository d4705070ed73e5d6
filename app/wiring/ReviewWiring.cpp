/*
 * Connects the review centre to the running studio through a set of callbacks, and gives the shell
 * a small model and a window over the same centre. The callbacks refer to the models and look up
 * what they need when they run, so they can be installed while parts such as the live centre are
 * still missing. A link goes from the shell's model to the centre, which has a confirmation
 * callback to ask the user with. Trying out an item then reaches moments, interactions or scenes
 * through the other callbacks.
 */
#include "app/wiring/ReviewWiring.h"

#include "app/engine/StudioModels.h"

#include "app/content/StudioContent.h"
#include "app/shell/Neighbours.h"
#include "app/wiring/KitKindRegistry.h"
#include "app/wiring/ShellHeld.h"
#include "onair/interactions/InteractionCenter.h"
#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "kits/interactions/InteractionLibrary.h"
#include "live/golive/LiveCenter.h"
#include "store/client/StoreCenter.h"
#include "store/review/ReviewCenter.h"
#include "store/review/views/ReviewWindow.h"
#include "support/Localized.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace pellavo {

namespace {

// Whether a link's submission is downloaded and opened: asked every time, as
// a link can come from anywhere.
bool confirmReviewLink(const QString& shortId) {
  QMessageBox box(QMessageBox::Warning, QString(), localized("Gönderim indirilip açılsın mı?"));
  box.setInformativeText(
      localized("Bir bağlantı inceleme için bir gönderimi açmak istiyor (%1…). Paket hesabınla indirilir ve inceleme "
                "alanında açılır. Bağlantıyı yönetim panelinden sen açmadıysan Vazgeç'i seç.")
          .arg(shortId));
  // The accept-role button is the box's default (Enter) by itself, the reject-role one its Escape.
  QPushButton* open = box.addButton(localized("İndir ve Aç"), QMessageBox::AcceptRole);
  box.addButton(localized("Vazgeç"), QMessageBox::RejectRole);
  // Blocks this call until the user answers, while a nested event loop keeps handling events.
  // Other code can therefore run before the next line.
  box.exec();
  // Compares with the one button that agrees, so Escape or closing the box counts as a refusal.
  return box.clickedButton() == open;
}

// Brings forward the first visible top-level window named "main". If there is none, it raises the
// active window, and with no active window it does nothing.
void raiseMainWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("main") && w->isVisible()) {
      w->raise();
      // Raising changes the stacking order; activating also asks for the keyboard focus.
      w->activateWindow();
      return;
    }
  if (QWidget* active = QApplication::activeWindow()) active->raise();
}

class StudioReviewModel final : public ReviewModel {
 public:
  explicit StudioReviewModel(ReviewCenter& review) : review_(review) {
    connect(&review_, &ReviewCenter::changed, this, &Neighbour::changed);
  }
  int64_t windowRequest() const override { return review_.windowRequest(); }
  void setSwitcher(SwitcherModel* model) override {
    // A model that is not the studio's adapter is ignored, and the centre keeps the switcher it
    // had.
    if (auto* adapter = dynamic_cast<SwitcherAdapter*>(model)) review_.setSwitcher(&adapter->switcher());
  }
  void openFromURL(const QUrl& url) override { review_.openLink(url); }

 private:
  ReviewCenter& review_;
};

}  // namespace

void wireReview(StudioModels& models) {
  ReviewCenter::Services s;
  s.account = [&models]() -> AccountCenter& { return models.account(); };
  s.confirmLink = confirmReviewLink;
  s.raiseApplication = raiseMainWindow;
  s.raiseMainWindow = raiseMainWindow;
  // The live centre is tested first because it may not be made yet; the answer is then false.
  s.isLive = [&models] { return models.live && models.live->broadcast().phase().isLive(); };
  s.momentId = [](const QString& package, const QString& path) { return MomentLibrary::itemID(package, path); };
  s.fireMoment = [&moments = models.moments](const QString& id) { moments.fire(id); };
  s.removeMoment = [&library = models.momentLibrary](const QString& id) { (void)library.remove(id); };
  s.startInteraction = [&center = models.interactions, &library = models.interactionLibrary](const QString& package,
                                                                                           const QString& path) {
    const QString id = interaction::InteractionLibrary::kitID(package, path);
    // The id is built from package and path in the library's own way. If the library has no such
    // item, the callback returns false and running interactions are left alone.
    const auto item = library.item(id);
    if (!item) return false;
    // A separate list is taken before the loop, so that ending a run cannot disturb the iteration.
    // Runs of the same item are ended first, which makes a second try start afresh and not run
    // beside the first.
    const QList<interaction::InteractionRun*> running = center.runs();
    for (interaction::InteractionRun* run : running)
      if (run->item.id == id) center.end(run);
    // Simulated chat, nothing posted into the real chat; moments as the item allows.
    center.start(*item, std::nullopt, true, false, std::nullopt);
    return true;
  };
  s.approved = [&store = models.store] { (void)store.sync(); };
  // A tried item is added for this run only.
  s.add = [&kits = models.kits](const KitLibrary::Scene& entry, const KitLibrary::Package& package, Switcher& sw) {
    return kits.add(entry, package, sw, true);
  };
  s.kinds = registeredKitKinds();
  models.review.setServices(std::move(s));
  // The review window's content over the shared review; a moment cannot be tried on air.
  models.held().contents.reviewWindow = [&models]() -> QWidget* {
    // Dereferenced without a test, unlike in isLive above, so the window must not be opened before
    // the live centre exists.
    LiveCenter& live = *models.live;
    auto* window =
        new ReviewWindow(models.review, models.store.pictures, [&live] { return live.broadcast().phase().isLive(); });
    // The window is the receiver, so Qt drops this connection when the window is destroyed. The
    // refresh is needed because what the window offers depends on the live phase.
    QObject::connect(&live.broadcast(), &LiveBroadcast::phaseChanged, window, &ReviewWindow::refresh);
    return window;
  };
}

std::unique_ptr<ReviewModel> makeStudioReviewModel(ReviewCenter& review) {
  return std::make_unique<StudioReviewModel>(review);
}

// The returned function keeps a reference, so the centre must outlive the menu entry that holds
// it.
std::function<void()> reviewQueueOpener(ReviewCenter& review) {
  return [&review] { review.showQueue(); };
}

}  // namespace pellavo
