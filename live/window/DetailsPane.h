#pragma once
// The inspector's first tab: the details the next broadcast sends to the
// platforms (title, description, cover, tags, language), the options only
// some destinations take, and who may write in the Twitch and X chats.
// Every field writes straight into the go-live engine, which saves it.

#include "platforms/account/Platform.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace pellavo {

class CategoryCatalog;
class CoverCard;
class LiveCenter;
class TagField;
struct LiveWindowServices;

// One destination-specific option: the platform's glyph, a title and a control.
class OptionRow : public QWidget {
  Q_OBJECT
 public:
  OptionRow(Platform platform, const QString& title, QWidget* control, QWidget* parent = nullptr);
  QString title() const { return title_; }
  Platform platform() const { return platform_; }

 private:
  Platform platform_;
  QString title_;
};

class DetailsPane : public QWidget {
  Q_OBJECT
 public:
  // `canSetTwitchChat`: whether the Twitch token may change chat settings; none while unknown.
  DetailsPane(LiveCenter& lc, CategoryCatalog& catalog, const LiveWindowServices& links,
              std::function<std::optional<bool>()> canSetTwitchChat = {}, QWidget* parent = nullptr);

  // What is shown, for tests.
  QStringList titleWarnings() const;
  QStringList detailsWarnings() const;
  QStringList tagHintTexts() const;
  QStringList destinationRowTitles() const;
  QStringList chatRowTitles() const;
  QStringList languageCodes() const;  // the menu's entries after "Belirtme", in order
  bool formEnabled() const;
  QLineEdit* titleField() const { return title_; }
  QComboBox* languageMenu() const { return language_; }
  CoverCard* cover() const { return cover_; }
  int catalogLoads() const { return catalogLoads_; }

 private:
  void refresh();
  void rebuildRows();
  void startCatalogLoad();
  QWidget* section(const QString& label, QWidget* content, QVBoxLayout* into);

  LiveCenter& lc_;
  CategoryCatalog& catalog_;
  const LiveWindowServices& links_;
  std::function<std::optional<bool>()> canSetTwitchChat_;
  QWidget* form_;
  QLineEdit* title_;
  QPlainTextEdit* details_;
  QWidget* titleWarnings_;
  QWidget* detailsWarnings_;
  TagField* tags_;
  QWidget* tagHints_;
  QComboBox* language_;
  CoverCard* cover_;
  QWidget* destinationSection_;
  QWidget* destinationCard_ = nullptr;
  QWidget* chatSection_;
  QWidget* chatCard_ = nullptr;
  QStringList rowKey_;
  QList<Platform> loadedFor_;
  int catalogLoads_ = 0;
  uint64_t loadGeneration_ = 0;
};

// A framed card of option rows with a divider between two rows.
QWidget* optionCard(const QList<QWidget*>& rows, QWidget* parent);

}  // namespace pellavo
