#pragma once
// A listing's cover or a content's preview picture on the item page: a near
// black base, the picture over it scaled to fill and clipped. The picture
// loads through the store's picture cache when the view is shown and again
// whenever its address changes; the previous picture stays until the new
// load ends.

#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

namespace pellavo {

class StoreThumbs;

class CoverImage : public QWidget {
  Q_OBJECT

 public:
  // `thumbs` defaults to the process's loader.
  explicit CoverImage(QWidget* parent = nullptr, StoreThumbs* thumbs = nullptr);

  void setAddress(std::optional<QString> address, bool moment);
  std::optional<QString> address() const { return address_; }
  bool moment() const { return moment_; }
  const std::optional<QImage>& image() const { return image_; }

 signals:
  // A load ended (picture or none), its result now shown.
  void loaded();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void load();

  StoreThumbs* thumbs_;
  std::optional<QString> address_;
  bool moment_ = false;
  std::optional<QImage> image_;
  int generation_ = 0;  // a load's result is kept only while it is still the latest
};

}  // namespace pellavo
