#pragma once
// The dialog of one broadcast report: its duration, four figures, the chart,
// one result row per destination, the recording and "Bitti". Fresh after a
// broadcast ends (an outcome icon and sentence in the header), or opened from
// the history (the title and start date instead).

#include "live/desk/LiveReport.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace pellavo {

class ReportChart;
class SolidButton;

struct ReportSheetActions {
  // Opens a replay link; https only (the browser opener refuses the rest).
  std::function<void(const QUrl&)> openLink;
  // Shows the recording in the file manager.
  std::function<void(const QString&)> reveal;
  static ReportSheetActions system();
};

class LiveReportSheet : public QWidget {
  Q_OBJECT
 public:
  LiveReportSheet(LiveReport report, bool fresh, std::function<void()> done,
                  ReportSheetActions actions = ReportSheetActions::system(), QWidget* parent = nullptr);

  const LiveReport& report() const { return report_; }
  bool fresh() const { return fresh_; }
  bool failure() const;
  QString titleText() const;
  QString summaryLine() const;
  QString outcomeSymbol() const;
  // The four tiles: value and label.
  QList<QPair<QString, QString>> figures() const;
  // The recording path when a file is there now.
  std::optional<QString> existingRecording() const;
  ReportChart* chart() const { return chart_; }
  // Texts of the rows card, in order (empty when there is no card).
  QStringList rowTexts() const;
  // Rows that offer "Tekrarı Aç", by platform identifier.
  QStringList replayRows() const;
  SolidButton* doneButton() const { return done_; }

  // "Yeni takipçi", or "New followers" when the language is English.
  static QString followersLabel(const QString& language);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* header();
  QWidget* figuresRow();
  QWidget* rowsCard();

  LiveReport report_;
  bool fresh_;
  std::function<void()> onDone_;
  ReportSheetActions actions_;
  ReportChart* chart_ = nullptr;
  SolidButton* done_ = nullptr;
  QStringList rowTexts_;
  QStringList replayRows_;
};

}  // namespace pellavo
