#pragma once
// The capsule over the viewer that offers to give the project the shape of
// its first video: "Projeyi Videoya Uydur" takes the video's size, "Böyle
// Kalsın" keeps the output; either answer is kept in `proje.json`.

#include <QAbstractButton>
#include <QWidget>

class QLabel;

namespace pellavo {

class EditorDocument;

class EditorFormatOffer final : public QWidget {
  Q_OBJECT
 public:
  EditorFormatOffer(EditorDocument& doc, QWidget* parent);
  void setDark(bool dark);
  // The offer's text for the video's size.
  static QString offerText(int width, int height);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void refresh();

  EditorDocument& doc_;
  bool dark_ = true;
  QLabel* text_ = nullptr;
  QAbstractButton* fit_ = nullptr;
  QAbstractButton* keep_ = nullptr;
};

}  // namespace pellavo
