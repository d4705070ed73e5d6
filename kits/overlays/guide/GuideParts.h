#pragma once
// Pieces the topic files of the kit manual share; not for use outside
// kits/overlays/guide.

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

namespace pellavo::guide {

// "# " + title + " (kit version 1)" and a blank line.
QString versionHeading(const QString& title);
// A number as kit texts print it (kitNumberText).
QString num(double value);
// The items joined with ", ".
QString joined(const QStringList& items);
// `prose` with every "$[name]" replaced by its value. A name left without a
// value stays as it is, which the manual's tests look for.
QString fill(const char* prose, std::initializer_list<std::pair<const char*, QString>> values);

// One function per topic, each called once.
QString startText(const QString& languageNote);
QString layersText();
QString designText();
QString dataText();
QString momentsText();
QString shadersText();
QString transitionsText();
QString looksText();
QString lensesText();
QString backgroundsText();
QString pagesText();
QString interactionsText();
QString threeText();
QString chatsText();
QString alertsText();
QString packageText();

}  // namespace pellavo::guide
