#pragma once
// The video editor's word to the user while the studio has no editor window:
// a small window in the studio's look with the message, a button that shows
// the folder it is about (when there is one) and "Tamam". It never holds the
// studio: it is not modal and closes itself.

#include <QDialog>
#include <QString>

#include <functional>

namespace pellavo {

class EditorNoticeView final : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 340;

  // `reveal` is called with `folder` by "Klasörü Göster"; no such button without a folder.
  EditorNoticeView(const QString& message, const QString& folder, std::function<void(const QString&)> reveal,
                   QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void restyle();
};

}  // namespace pellavo
