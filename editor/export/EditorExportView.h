#pragma once
// The export sheet: codec, size and target file of an edit's export, its
// progress while it runs (cancellable), and where the file went or why not.

#include "editor/export/EditorExport.h"

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;

namespace pellavo {

class EditorDocument;
class SegmentedPicker;
class SolidButton;

class EditorExportView final : public QDialog {
  Q_OBJECT
 public:
  // Asks where to write, from a suggested path; empty: the user gave up.
  using ChoosePath = std::function<QString(QWidget* parent, const QString& suggested)>;
  static ChoosePath standardChooser();

  // `document` must outlive the sheet; `model` runs the export.
  EditorExportView(EditorDocument& document, EditorExport& model, ChoosePath choose = standardChooser(),
                   QWidget* parent = nullptr);

  // The sizes offered: the project's own, and the smaller standard ones of its shape.
  static std::vector<QSize> sizesFor(QSize output);
  // Where the file is suggested: beside the project, named after it.
  static QString suggestedPath(const EditorDocument& document);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  void restyle();
  void exportNow();

  EditorDocument& document_;
  EditorExport& model_;
  ChoosePath choose_;
  SegmentedPicker* codec_ = nullptr;
  SegmentedPicker* size_ = nullptr;
  QLabel* status_ = nullptr;
  QProgressBar* bar_ = nullptr;
  SolidButton* action_ = nullptr;
  std::vector<QSize> sizes_;
};

}  // namespace pellavo
