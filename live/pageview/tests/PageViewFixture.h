#pragma once
// The page kit fixture the page view tests share: the three looks of the
// draft in tests/data/pagekit, read as the page lab reads them.

#include "kits/library/KitLibrary.h"
#include "kits/page/PageItem.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <optional>

namespace pellavo::test {

inline QString pageKitDraft() { return QStringLiteral(PELLAVO_PAGEKIT_DATA); }

inline std::optional<PageItem> fixturePage(const QString& name, const QString& id = {}) {
  const QString draft = pageKitDraft();
  QFile file(QDir(draft).filePath(QStringLiteral("pages/") + name + QStringLiteral(".json")));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  KitReport report;
  return PageItem::parse(QJsonDocument::fromJson(file.readAll()).object(), id.isEmpty() ? QStringLiteral("kit:test/") + name : id,
                         [draft](const QString& asset) { return KitLibrary::assetURL(draft, asset); }, report);
}

}  // namespace pellavo::test
