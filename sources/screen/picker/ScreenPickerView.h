#pragma once
// The sheet in which the user picks what a screen layer shows: a whole
// display, a program's main window or one window, from cards with live
// thumbnails on three tabs. It asks the capture back-end for the desktop
// off the main thread, shows the grid at once and fills in thumbnails one by
// one (every display, then at most 40 windows). A pick builds a new source
// with its measured sizes and hands it to `onPick`; the sheet stores nothing.
// Where the desktop chooses itself (the portal on Wayland) the sheet holds
// one card that opens the desktop's dialog.

#include "sources/screen/capture/ScreenCapture.h"
#include "sources/screen/picker/PickerLists.h"
#include "support/UnsetNames.h"

#include <QAbstractButton>
#include <QDialog>
#include <QHash>
#include <QImage>

#include <atomic>
#include <functional>
#include <memory>

class QScrollArea;
class QStackedWidget;
class QLabel;

namespace pellavo {
class SegmentedTabs;
class SerialQueue;
}  // namespace pellavo

namespace pellavo::screen {

// One selectable card: the preview tile over the icon, title and sub line.
class ScreenPickCard : public QAbstractButton {
  Q_OBJECT
 public:
  ScreenPickCard(PickItem item, QWidget* parent = nullptr);
  const PickItem& item() const { return item_; }
  void setThumb(const QImage& thumb);
  void setIcon(const QImage& icon);
  bool hasThumb() const { return !thumb_.isNull(); }
  bool hasIcon() const { return !icon_.isNull(); }
  bool hovered() const { return hover_; }
  void setHovered(bool hover);  // for snapshots
  int heightForWidth(int width) const override;
  bool hasHeightForWidth() const override { return true; }
  QSize sizeHint() const override { return {210, heightForWidth(210)}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  PickItem item_;
  QImage thumb_;
  QImage icon_;
  bool hover_ = false;
};

class ScreenPickerView : public QDialog {
  Q_OBJECT
 public:
  struct Services {
    std::shared_ptr<ScreenCapture> capture;  // null: nothing can be listed
    std::function<bool()> includeSelf;       // absent: the studio is left out
    QString ownBundleID = QStringLiteral("pellavo");
    // Wayland: the desktop's own dialog chooses (the desktop portal). The
    // sheet then shows one card that opens it; the answer is the new source,
    // or none when the user or the desktop refused. It returns whether the
    // source was taken (not when the sheet closed meanwhile).
    using Chosen = std::function<bool(std::optional<ScreenSource>, QString)>;
    std::function<void(Chosen)> choose;
    // The members still empty, for the start-up wiring check.
    QStringList unset() const {
      return unsetNames({{"capture", bool(capture)}, {"includeSelf", bool(includeSelf)}, {"choose", bool(choose)}});
    }
  };
  using OnPick = std::function<void(const ScreenSource&)>;

  ScreenPickerView(Services services, OnPick onPick, QWidget* parent = nullptr);
  ~ScreenPickerView() override;

  // The state shown: loading, failed (the refusal message) or ready.
  enum class State { loading, failed, ready };
  State state() const { return state_; }
  int tab() const { return tab_; }
  void setTab(int tab);
  // The cards of the tab shown, in order.
  std::vector<ScreenPickCard*> cards() const;
  // Thumbnails received so far, by key ("d…", "w…").
  const QHash<QString, QImage>& thumbs() const { return thumbs_; }
  bool thumbnailsDone() const { return thumbsDone_; }
  // Picks the card (as a click does).
  void pick(const PickItem& item);
  // The one card of the desktop's dialog (Wayland); as a click does.
  void chooseOnDesktop();
  // The lists follow the studio's own-window setting.
  void refreshLists();
  const Services& services() const { return services_; }

  // For snapshots and tests: the state without a back-end.
  void showContent(const ShareableContent& content);
  void showFailure();
  void setThumb(const QString& key, const QImage& image);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void load();
  void showDesktopChoice();
  void rebuildGrid();
  void layoutGrid();
  bool eventFilter(QObject* watched, QEvent* event) override;

  Services services_;
  OnPick onPick_;
  State state_ = State::loading;
  int tab_ = 0;
  std::optional<ShareableContent> content_;
  QHash<QString, QImage> thumbs_;
  QHash<uint32_t, QImage> icons_;
  bool thumbsDone_ = false;
  bool picked_ = false;
  SegmentedTabs* tabs_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* grid_ = nullptr;
  std::vector<ScreenPickCard*> cards_;
  std::unique_ptr<SerialQueue> work_;
  std::shared_ptr<std::atomic<bool>> closed_;
};

}  // namespace pellavo::screen
