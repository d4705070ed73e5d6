#pragma once
// The page view's block of the stage's side panel: one cell per installed
// page kit (a click puts the program into that page or takes it out), and
// while a page is open its scripted actions and a row that plays them all.
// A view over PageCenter that keeps only its hover flags.

#include "kits/page/PageItem.h"

#include <QAbstractButton>
#include <QHash>
#include <QWidget>

#include <functional>
#include <vector>

class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace pellavo {

class PageCenter;

class PagePlatformCell : public QAbstractButton {
  Q_OBJECT
 public:
  PagePlatformCell(PageItem page, PageCenter& pc, QWidget* parent = nullptr);
  bool isOn() const;
  const PageItem& page() const { return page_; }
  QSize sizeHint() const override { return {90, 64}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  PageItem page_;
  PageCenter& pc_;
  bool hover_ = false;
};

class PageActionCell : public QAbstractButton {
  Q_OBJECT
 public:
  PageActionCell(QString symbol, QString title, QString key, std::function<void()> action, QWidget* parent = nullptr);
  const QString& symbol() const { return symbol_; }
  QSize sizeHint() const override { return {70, 56}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString symbol_, title_, key_;
  bool hover_ = false;
};

class PageAllRow : public QAbstractButton {
  Q_OBJECT
 public:
  explicit PageAllRow(std::function<void()> action, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {200, 36}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool hover_ = false;
};

class PageSection : public QWidget {
  Q_OBJECT
 public:
  PageSection(PageCenter& pc, std::function<void()> onConfigure, QWidget* parent = nullptr);

  // The installed pages changed (the kit libraries' revision).
  void refresh();
  QList<PagePlatformCell*> cells() const;
  QList<PageActionCell*> actionCells() const;
  PageAllRow* allRow() const;
  bool showsStoreHint() const;
  int columns() const { return columns_; }

  // The snapshot harness's "page" and "pagedo" directives, once per process.
  static void applySnapshotDirectives(PageCenter& pc, const QHash<QString, QString>& directives);
  static bool directivesApplied();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();

  PageCenter& pc_;
  std::function<void()> onConfigure_;
  QVBoxLayout* body_ = nullptr;
  QWidget* content_ = nullptr;
  int columns_ = 0;
};

}  // namespace pellavo
