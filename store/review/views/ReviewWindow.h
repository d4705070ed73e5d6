#pragma once
// The staff review window: the queue of submissions on the left, and on the
// right, by the review centre's phase, a spinner, a failure, a hint, or the
// open submission as its header, a scrolling detail column (what was sent,
// the automatic checks, the package's items with their try buttons) and the
// decision pane or the decided result. Closing the window clears the review:
// what was tried leaves the studio and the trial installation is deleted.

#include "store/client/StorePictureLoader.h"
#include "store/review/ReviewCenter.h"
#include "studio/widgets/InWindowSheet.h"
#include "studio/widgets/SmallPill.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QStackedLayout;
class QVBoxLayout;

namespace pellavo {

class HeaderButton;

// A submission's cover, loaded from its address; the dark tile until it comes.
class ReviewCover : public QWidget {
  Q_OBJECT
 public:
  ReviewCover(QString address, bool moment, StorePictureLoader pictures, QWidget* parent = nullptr);
  const QImage& image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QCoro::Task<> load();
  QString address_;
  bool moment_;
  StorePictureLoader pictures_;
  QImage image_;
};

class ReviewWindow : public QWidget {
  Q_OBJECT
 public:
  struct Preset {
    QString title, reason;
  };
  // The ready-made rejection reasons, in order.
  static std::vector<Preset> reasonPresets();
  // Whether trying a moment is refused now (the studio is on air); none: never.
  // `pictures` draws the submissions' covers (none: their backdrops only).
  ReviewWindow(ReviewCenter& center, StorePictureLoader pictures, std::function<bool()> isLive = {},
               QWidget* parent = nullptr);
  ~ReviewWindow() override;

  ReviewCenter& center() const { return center_; }
  // Draws again what changed (the studio went on air or off).
  void refresh();

  // The typed texts of the decision pane.
  QString reason() const;
  void setReason(const QString& text);
  QString note() const;
  void setNote(const QString& text);
  // Presses a preset chip.
  void choosePreset(int index);
  // The chip whose text the reason is now; -1 for none.
  int highlightedPreset() const;
  // The decision buttons; null while no decision pane shows.
  HeaderButton* approveButton() const;
  HeaderButton* rejectButton() const;
  InWindowSheet* rejectConfirmation() const { return confirm_; }
  void approve();
  void askReject();

  // For tests: the queue as shown (title, state label, developer label), the selected row (-1).
  struct QueueRow {
    QString title, version, state, developer;
    bool selected = false;
  };
  std::vector<QueueRow> queueRows() const;
  QString countText() const;
  // What the right-hand area shows: "loading", "failed", "hint" or "submission".
  QString face() const;
  QString messageText() const;
  // The submission's parts as shown.
  QString metaText() const;
  QStringList sectionTitles() const;
  std::vector<SmallPill*> tryButtons() const;
  QString resultText() const;
  bool decisionShown() const;
  // Opens the queue row `index`, as a click does.
  void clickRow(int index);

 private:
  void rebuild();
  void rebuildQueue();
  void rebuildSubmission();
  QWidget* makeDecisionPane();
  QWidget* makeResultBar(const ReviewCenter::Submission& s);
  QCoro::Task<> decide(bool approve);
  QString signature() const;

  ReviewCenter& center_;
  StorePictureLoader pictures_;
  std::function<bool()> isLive_;
  QLabel* count_ = nullptr;
  QWidget* rows_ = nullptr;
  QVBoxLayout* rowsLayout_ = nullptr;
  QString queueShown_;
  QStackedLayout* faces_ = nullptr;
  QWidget* loading_ = nullptr;
  QLabel* loadingText_ = nullptr;
  QWidget* message_ = nullptr;
  QLabel* messageText_ = nullptr;
  QWidget* submission_ = nullptr;
  QVBoxLayout* submissionLayout_ = nullptr;
  QWidget* header_ = nullptr;
  QWidget* scroll_ = nullptr;
  QWidget* bottom_ = nullptr;
  QWidget* decision_ = nullptr;
  QPlainTextEdit* reasonField_ = nullptr;
  QPlainTextEdit* noteField_ = nullptr;
  QWidget* chips_ = nullptr;
  HeaderButton* approve_ = nullptr;
  HeaderButton* reject_ = nullptr;
  QWidget* decidingSpinner_ = nullptr;
  QPointer<InWindowSheet> confirm_;
  QString submissionShown_;
};

}  // namespace pellavo
