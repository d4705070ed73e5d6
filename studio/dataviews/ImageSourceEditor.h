#pragma once
// The inspector section of an image layer's path, in one of three forms: a
// copy of a picture file in the media folder ("Dosya Seç…"), a live-data token
// whose value is a picture address ("Canlı Veriden…"), or a web address typed
// and confirmed with Return. A summary row tells which form the path has.

#include "studio/widgets/inspector/ValueBinding.h"
#include "studio/dataviews/DataPick.h"

#include "studio/widgets/Popover.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pellavo {

class DataSources;
class Defaults;
class LiveDataPicker;
class PanelSection;


class ImageSourceEditor : public QWidget {
  Q_OBJECT
 public:
  // `chooseFile` asks the user for one picture file; empty when cancelled.
  // `playsAsVideo` tells a path the layer plays as a video, whose section is
  // titled for a video.
  // `settings` is handed to the value picker.
  ImageSourceEditor(ValueBinding<QString> path, DataSources& ds, const Defaults& settings,
                    std::function<QString()> chooseFile, QWidget* parent = nullptr,
                    std::function<bool(const QString&)> playsAsVideo = {});

  static QString symbolName(const QString& path);
  static QString summary(const QString& path);

  // Copies the chosen file into the media folder and binds the copy.
  void chooseFile();
  void openPicker();
  // The picker's action: an image pick binds its token; every pick closes the picker.
  void applyPick(const DataPick& pick);
  // Reads the path again into the summary (the address field keeps its text).
  void refresh();

  bool picking() const { return popover_ != nullptr; }
  LiveDataPicker* picker() const;
  QLabel* summaryLabel() const { return summary_; }
  QString shownSymbol() const { return symbol_; }
  QLineEdit* addressField() const { return url_; }
  QPushButton* fileButton() const { return file_; }
  QPushButton* liveButton() const { return live_; }

 private:
  ValueBinding<QString> path_;
  DataSources& ds_;
  const Defaults& settings_;
  std::function<QString()> chooser_;
  std::function<bool(const QString&)> playsAsVideo_;
  PanelSection* section_;
  QLabel* icon_;
  QLabel* summary_;
  QString symbol_;
  QPushButton* file_;
  QPushButton* live_;
  QLineEdit* url_;
  QPointer<Popover> popover_;
};

}  // namespace pellavo
