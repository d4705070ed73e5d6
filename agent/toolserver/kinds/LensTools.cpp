#include "agent/toolserver/kinds/LensTools.h"

#include "kits/validation/KitReport.h"
#include "agent/toolserver/ToolArgs.h"
#include "agent/toolserver/ToolCatalogueParts.h"
#include "agent/toolserver/ToolState.h"
#include "agent/toolserver/kinds/KindTools.h"
#include "kits/lens/KitLensItem.h"
#include "kits/library/KitLibrary.h"
#include "kits/previews/KitCost.h"
#include "kits/previews/KitKindDocuments.h"
#include "kits/previews/KitPreview.h"
#include "kits/previews/KitSheets.h"
#include "kits/lens/LensLibrary.h"
#include "kits/library/KitLibraryServices.h"

#include <QStringList>

#include <algorithm>

namespace pellavo {

namespace {

KindTools lensKind() { return lensKindTools(); }

// How to read the sheet.
constexpr char kSheetNote[] =
    "The sheet: 1 original · 2-4 full strength at three moments · 5 half strength · 6 nothing found (no face, hands "
    "or mask). Left to right, top row first. You cannot see motion or a moving head: read the three moments, and "
    "remember the real camera is noisier and the person moves.";


// When a call is refused before the check has run, both fields keep their defaults, so a cost of 0
// can mean "not measured".
struct CheckedLens : KindRead<KitLensItem> {
  KitLensInput standin;  // the stand-in picture the lens was checked on, and what was found in it
  double cost = 0;
};

// The report is tested for validity after checkItem and not before, because the lens's quality
// check writes into the same report as the reading did.
CheckedLens checkLens(const QJsonObject& arguments, KindCall::Verb verb, KitPreviews& previews) {
  CheckedLens checked;
  readKindCall(checked, arguments, lensKind(), verb);
  if (checked.refusal) return checked;
  // Only the preview tries settings and hands; the other two clear them.
  const bool preview = verb == KindCall::Verb::preview;
  // Has to come before checkItem, which works on these previews. They belong to the tool state and
  // outlive the call, so without the clearing a save could be checked with settings that an
  // earlier preview tried.
  setPreviewOverrides(previews, preview ? arguments : QJsonObject(), preview, true);
  const KitKindItem found = checkItem(lensKind(), checked.read, {}, *checked.report, previews);
  // Copied out of the findings, because found ends with this function while the wording and saving
  // steps still need both values.
  checked.standin = found.as<KitLensFindings>()->input;
  checked.cost = found.as<KitLensFindings>()->cost;
  if (!checked.report->isValid()) checked.refuse(verb);
  return checked;
}

// Builds one line from the checked lens. One that tracks the face, needs the mask, has no images
// or settings and costs 3.24 ms reads: uses the face, the person mask · one 1080p frame costs
// about 3.2 ms on this computer.
QString facts(const CheckedLens& checked) {
  const KitLensItem& item = *checked.item;
  QStringList parts;
  if (item.track.face) parts << QStringLiteral("the face");
  if (item.track.hands) parts << QStringLiteral("the hands");
  if (item.track.body) parts << QStringLiteral("the body");
  if (item.shader && item.shader->needsMask()) parts << QStringLiteral("the person mask");
  if (!item.images.empty()) parts << QString::number(item.images.size()) + QStringLiteral(" image(s)");
  QString text = QStringLiteral("Lens \"") + item.lens.title + QStringLiteral("\": uses ") +
                 (parts.isEmpty() ? QStringLiteral("the picture only") : parts.join(QStringLiteral(", "))) +
                 QStringLiteral(" · one 1080p frame costs about ") + QString::number(checked.cost, 'f', 1) +
                 QStringLiteral(" ms on this computer");
  if (!item.settings.empty()) text += QStringLiteral(" · user settings: ") + KitSetting::summary(item.settings);
  text += QLatin1Char('.');
  const LensTrack::Result& found = checked.standin.result;
  if (item.track.face && found.more.faceOn <= 0)
    text += QStringLiteral(" The stand-in face was not found; tracking shows its defaults.");
  // A single nonzero number in one point is enough to count the points as present; an empty set of
  // points counts as none.
  const bool noPoints = std::all_of(found.points.begin(), found.points.end(), [](const LensTrack::Point4& point) {
    return std::all_of(point.begin(), point.end(), [](float v) { return v == 0; });
  });
  if (item.shader && item.shader->needsPoints() && noPoints)
    text += QStringLiteral(
        " The dense face points are not available in this preview (the face model is not downloaded on this computer "
        "yet), so PT(k, i) reads nothing for the face.");
  return text;
}

SheetWords words(const CheckedLens& checked) {
  const QString note = QString::fromUtf8(kSheetNote);
  // The sheet's note is given twice, for the preview and for the save. The moment kind leaves the
  // second one empty.
  return {checked.report->summary(), facts(checked), note, note, pickItTail("in the scene editor select the camera layer and choose it under Mercek")};
}

std::optional<QByteArray> draw(const CheckedLens& checked, const KitPreviews& previews) {
  return KitSheets::lensSheet(previews, *checked.item);
}

// The lens's still is its store picture; the sheet stands in when there is none.
SheetSave kept(const CheckedLens& checked, const std::optional<QByteArray>& sheet, const KitPreviews& previews,
               Defaults& settings) {
  const KitLensItem& lens = *checked.item;
  SheetSave save{checked.input.draft, checked.input.document, {}};
  save.item.title = lens.lens.title;
  // Falling back on the sheet is not done here: an empty preview is passed on as it is.
  if (sheet) save.item.preview = KitSheets::lensPicture(previews, lens);
  save.item.features = lens.features();
  save.item.features.insert(kitLoadTag(checked.cost, settings));
  return save;
}

// Holds lensKind itself and not the row it returns, so no row has to be built while the program's
// constants are being set up.
const SheetTools<CheckedLens> tools{lensKind, checkLens, words, draw, kept};

}  // namespace

QJsonObject lensTool(KindCall::Verb verb, const QJsonObject& arguments, ToolState& state) {
  return tools.run(verb, arguments, state.previews, state.defaults, state.kitServices.kinds);
}

KindTools lensKindTools() {
  // The lambdas capture nothing and differ only in the verb they fix; their order is validate,
  // preview, save.
  return {"lens",
          [](const QJsonObject& a, ToolState& s) { return lensTool(KindCall::Verb::validate, a, s); },
          [](const QJsonObject& a, ToolState& s) { return lensTool(KindCall::Verb::preview, a, s); },
          [](const QJsonObject& a, ToolState& s) { return lensTool(KindCall::Verb::save, a, s); },
          &lensEntries, lensDocuments(), &lensKitKind};
}

namespace {

// The moment of the stand-in video a lens is checked on.
constexpr double kLensCheckTime = 0.4;

KitKindItem checkLensDocument(const KitKindItem& item, const KitCheckRequest& request, const KitPreviews& previews,
                              KitReport& report) {
  // An item of another kind yields an empty result and leaves the report untouched.
  const auto* held = item.as<KitLensItem>();
  if (!held) return {};
  const KitLensItem& lens = *held;
  KitLensFindings found;
  // Camera picture, tracking result and mask come from this one input, so the quality check sees
  // all three for the same moment, 0.4.
  found.input = KitPreview::lensInput(previews, lens.track, kLensCheckTime);
  found.cost = lens.qualityCheck(Picture::fromImage(found.input.camera), found.input.result, found.input.mask, report,
                                 request.frameCost);
  return KitKindItem::of(std::move(found));
}

}  // namespace

KitKindDocument lensDocuments() { return kitLookupDocuments<KitLensItem, &checkLensDocument>(); }

}  // namespace pellavo
