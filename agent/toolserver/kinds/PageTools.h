#pragma once
// validate_page, preview_page and save_page: a page kit's script run headless
// and timed, its sheet drawn in Turkish and in English (a script failure in
// either is refused as such), and the document stored with the page's own
// frame as its picture into a draft.

#include "kits/library/KitKindDocument.h"

#include <QJsonObject>

namespace pellavo {

class KitKinds;
struct KindTools;

struct KitPreviews;

// The tools of the verbs, drawn with `previews`.
QJsonObject validatePage(const QJsonObject& arguments, KitPreviews& previews);
QJsonObject previewPage(const QJsonObject& arguments, KitPreviews& previews);
QJsonObject savePage(const QJsonObject& arguments, KitPreviews& previews, const KitKinds& kinds);

// The kind's row of the tool server: its three tools, its catalogue
// entries and its documents' reading and check.
KindTools pageKindTools();

// How the kind's documents are read into its item and checked; the check gives its PageCheckTimes.
KitKindDocument pageDocuments();

}  // namespace pellavo
