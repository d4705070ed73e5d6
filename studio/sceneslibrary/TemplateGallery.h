#pragma once
// The new-scene sheet: a blank scene and the scene layouts of installed kits,
// with a link to the store's scenes. A choice adds the scene to the Switcher,
// closes the sheet and then hands the new id to `created`.

#include "studio/sceneslibrary/SceneTemplates.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace pellavo {

class Switcher;

class TemplateGallery : public QWidget {
  Q_OBJECT

 public:
  TemplateGallery(Switcher& sw, SceneTemplateSource& source, std::function<void(QUuid)> created,
                  std::function<void()> dismiss, QWidget* parent = nullptr);

  // Card titles in order, the blank card first.
  QStringList cardTitles() const;
  QStringList cardNotes() const;
  QString footerText() const;
  bool footerIsProblem() const { return problem_.has_value(); }

  void createBlank();
  void choose(size_t index);
  void cancel();
  void openStore();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void rebuild();
  void showFooter();

  Switcher& sw_;
  SceneTemplateSource& source_;
  std::function<void(QUuid)> created_;
  std::function<void()> dismiss_;
  std::vector<TemplateChoice> choices_;
  std::optional<QString> problem_;
  QWidget* grid_ = nullptr;
  QLabel* footer_ = nullptr;
  QStringList titles_;
  QStringList notes_;
};

}  // namespace pellavo
