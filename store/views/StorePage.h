#pragma once
// The frame of every store page: a scrolling column of limited width with a
// large header (avatar, title, seal, subtitle) over the page's content, and a
// slim top bar that fades in once the page is scrolled down, holding the back
// control (Ctrl+[) whenever the page was pushed. With the header line that
// separates the sections of a page.

#include "store/views/StoreRoute.h"
#include "studio/widgets/PressButton.h"

#include <QWidget>

#include <optional>

class QScrollArea;
class QShortcut;
class QVBoxLayout;

namespace pellavo {

class StoreTopBar;

class StorePage : public QWidget {
  Q_OBJECT
 public:
  struct Header {
    QString title;
    std::optional<QString> subtitle;
    bool seal = false;
    std::optional<StoreCenter::Creator> creator;
    int maxWidth = 1180;
    int pad = 28;
  };
  // `pictures` draws the creator's avatar.
  StorePage(Header header, std::optional<StoreBack> back, const StorePictureLoader& pictures,
            QWidget* parent = nullptr);

  // The page's own content, in order, each as wide as the column.
  void addContent(QWidget* content);
  // Keeps the page scrolled to its middle instead of its top while it lays
  // itself out and its height settles (UI snapshots only).
  void holdAtMiddle();
  void addSpacing(int points);
  const Header& header() const { return header_; }
  const std::optional<StoreBack>& back() const { return back_; }
  bool compact() const { return compact_; }
  QScrollArea* scroller() const { return scroll_; }
  QWidget* column() const { return column_; }
  // Ctrl+[ while the page has a back step; null otherwise.
  QShortcut* backShortcut() const { return shortcut_; }

 protected:
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  void scrolled();

  Header header_;
  std::optional<StoreBack> back_;
  QScrollArea* scroll_ = nullptr;
  QWidget* column_ = nullptr;
  QVBoxLayout* content_ = nullptr;
  StoreTopBar* bar_ = nullptr;
  QShortcut* shortcut_ = nullptr;
  bool compact_ = false;
  bool placed_ = false;
};

// Section header: a hairline, the title with its note, and the link when there is an action.
class StoreSectionHeader : public QWidget {
  Q_OBJECT
 public:
  StoreSectionHeader(const QString& title, std::optional<QString> note, const QString& link,
                     std::function<void()> seeAll, int topPadding = 0, QWidget* parent = nullptr);
  // The link button, null when there is no action.
  QAbstractButton* link() const { return link_; }
  QString title() const { return title_; }

 private:
  QString title_;
  QAbstractButton* link_ = nullptr;
};

// A text button in ink, pressed to `scale`.
class StoreTextButton : public PressButton {
  Q_OBJECT
 public:
  StoreTextButton(const QString& title, double px, double scale, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override;

 private:
  double px_;
};

// A paragraph in the secondary style with 28 points at the sides.
QWidget* storeNote(const QString& text, int top, QWidget* parent = nullptr);

}  // namespace pellavo
