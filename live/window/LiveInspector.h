#pragma once
// The go-live window's right column: a segmented control over the stream
// details, the chat and the guests. The selected tab belongs to the window;
// each pane is made when its tab is chosen and dropped when another is.

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace pellavo {

class LiveCenter;
class SegmentedTabs;
class WindowChat;

enum class InspectorTab { details, chat, guests };

class LiveInspector : public QWidget {
  Q_OBJECT
 public:
  struct Panes {
    std::function<QWidget*(QWidget* parent)> details;
    std::function<QWidget*(QWidget* parent)> chat;
    std::function<QWidget*(QWidget* parent)> guests;  // none: a note that guests are not set up
    std::function<int()> guestCount;                  // guests plus knocks; none: 0
    // Calls `changed` while `context` lives whenever the guest count may have changed.
    std::function<void(QObject* context, std::function<void()> changed)> watchGuests;
  };
  LiveInspector(LiveCenter& lc, WindowChat& chat, Panes panes, std::function<void(InspectorTab)> select,
                QWidget* parent = nullptr);

  void setTab(InspectorTab tab);
  InspectorTab tab() const { return tab_; }
  QStringList segments() const;
  QWidget* pane() const { return pane_; }
  void refresh();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString label(InspectorTab tab) const;
  void showPane();

  LiveCenter& lc_;
  WindowChat& chat_;
  Panes panes_;
  std::function<void(InspectorTab)> select_;
  InspectorTab tab_ = InspectorTab::details;
  SegmentedTabs* tabs_;
  QVBoxLayout* column_;
  QWidget* pane_ = nullptr;
};

}  // namespace pellavo
