// The store media of a package over the drawn placeholders: the looping
// store clips of a scene, a moment and a transition (frames and encoding,
// with the size ladder), and the promotional video of a two-item package.
// Reference: each clip under 6 s, the video under 30 s on two cores
// (taskset -c 2,3).
//   kit_store_media_bench [rounds]   (default 3)

#include "bench/BenchFigures.h"
#include "onair/kitpreviews/KitChatPreview.h"
#include "onair/moments/engine/MomentEngine.h"
#include "kits/previews/KitPreview.h"
#include "kits/previews/TransitionSheets.h"
#include "engine/compositor/KitTransition.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>

using namespace pellavo;

namespace {

// The steady clock does not jump when the system time is set, so a span cannot come out negative.
double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Creates the parent folders first, since QFile does not make them. A failed write returns -1 and
// a partial one a smaller count, so comparing with the full size catches both.
bool write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A package with a scene whose camera enters and a one-shot moment of 2 s.
bool makePackage(const QString& folder) {
  const QByteArray scene = R"({"kit": 1, "type": "scene", "name": {"tr": "Sohbet", "en": "Chat"},
    "background": {"type": "gradient", "from": "#15161C", "to": "#262A36", "angle": 90},
    "layers": [{"type": "camera", "slot": 1, "frame": {"x": 0.04, "y": 0.07, "w": 0.62, "h": 0.86}, "cornerRadius": 28,
                "enter": {"y": [{"t": 0, "v": 0.05}, {"t": 0.8, "v": 0}]}},
               {"type": "shape", "fill": "#111114E0", "frame": {"x": 0.7, "y": 0.1, "w": 0.25, "h": 0.2}, "cornerRadius": 18,
                "animate": {"loop": 3, "scale": [{"t": 0, "v": 1}, {"t": 1.5, "v": 1.1}, {"t": 3, "v": 1}]}}]})";
  const QByteArray moment = R"({"kit": 1, "type": "moment", "name": "Bum", "duration": 2,
    "tracks": {"zoom": [{"t": 0, "v": 1}, {"t": 0.3, "v": 1.5}, {"t": 2, "v": 1}], "flash": [{"t": 0, "v": 0.8}, {"t": 0.4, "v": 0}]}})";
  // The order matters: main times contents[0] as the scene and contents[1] as the moment. The
  // paths are relative to the package folder and must match the names written at the end of this
  // function.
  QJsonArray contents{QJsonObject{{"type", "scene"}, {"path", "scenes/sohbet.json"}, {"title", "Sohbet"}},
                      QJsonObject{{"type", "moment"}, {"path", "moments/bum.json"}, {"title", "Bum"}}};
  const QJsonObject manifest{
      {"kit", 1}, {"id", "local.bench"}, {"version", "1.0.0"}, {"title", "Bench"}, {"summary", "s"},
      {"author", QJsonObject{{"name", "Bench"}}}, {"license", "MIT"}, {"tags", QJsonArray{}}, {"language", "tr"},
      {"requires", QJsonObject{{"kit", 1}, {"app", "0.1.0"}, {"features", QJsonArray{}}}}, {"contents", contents},
      {"provenance", QJsonObject{{"generator", "human"}, {"tool", "bench"}, {"created", "2025-03-01T09:30:00Z"},
                                 {"updated", "2025-03-01T09:30:00Z"}}},
      {"origin", QJsonObject{{"kind", "draft"}}},
      {"integrity", QJsonObject{{"algorithm", "sha256"}, {"files", QJsonObject{}}}}};
  // The chain stops at the first file that fails, so the manifest is written only once both items
  // it lists are in place.
  return write(folder + "/scenes/sohbet.json", scene) && write(folder + "/moments/bum.json", moment) &&
         write(folder + "/manifest.json", QJsonDocument(manifest).toJson());
}

// A 1.2 s transition whose kernel cuts over at half way.
KitTransitionItem cutTransition() {
  auto shader = std::make_shared<KitTransition>();
  shader->kernel = [](const KitKernelCall& call) {
    // Pictures are kept in the order of the call's arguments, and the choice at the end depends on
    // that order.
    std::vector<Picture> pictures;
    float progress = 0;
    for (const KitArgument& a : call.arguments) {
      if (const auto* p = std::get_if<Picture>(&a)) pictures.push_back(*p);
      if (const auto* f = std::get_if<float>(&a); f && progress == 0) progress = *f;
    }
    // A progress of 0.49 shows the first picture and 0.5 already shows the second. The at call
    // throws if the kernel was handed too few pictures, instead of reading past the end.
    return pictures.at(progress < 0.5f ? 0 : 1).cropped(call.extent);
  };
  KitTransitionItem item;
  item.seconds = 1.2;
  item.shader = shader;
  return item;
}

// Turns finished pictures into the frame functions writeClip takes. Each function ignores its time
// argument and returns its own picture, so the order of the list alone decides what is shown; at
// 30 fps, 36 pictures make 1.2 s. The result is empty when writeClip fails.
std::optional<QByteArray> encodeClip(const std::vector<QImage>& pictures, QSize size) {
  std::vector<ClipFrame> frames;
  // The picture is captured by value so that the function does not depend on the loop variable or
  // the caller's list. QImage shares its pixels, so this copies a handle and not the image.
  for (const QImage& picture : pictures) frames.push_back([picture](double) -> std::optional<QImage> { return picture; });
  KitClipSettings settings;
  settings.width = size.width();
  settings.height = size.height();
  settings.fps = 30;
  settings.keyInterval = 60;
  settings.colorTags = true;
  settings.bitRate = 440'000;
  return KitPreview::writeClip(frames, settings);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  QGuiApplication app(argc, argv);
  KitPreviews previews;
  // The keys are the same type strings that the manifest entries carry, such as "scene" and
  // "moment".
  previews.kinds["scene"] = scenePreviews(previews);
  previews.kinds["transition"] = transitionPreviews(previews);
  // The engine is a local of main, so it stays alive through all the rounds below that draw
  // moments.
  MomentEngine::Engine moments(false, {});
  previews.kinds["moment"] = momentPreviews(moments, previews);
  previews.kinds["chat"] = chatLookPreviews(previews);
  previews.kinds["alert"] = alertPreviews(previews);
  // The folder is deleted when this object goes out of scope, so it has to live until the last
  // render has read the package.
  QTemporaryDir dir;
  const QString folder = dir.filePath("pkg");
  if (!makePackage(folder)) return 1;
  const auto manifest = KitManifest::read(folder);
  // Exactly two entries are required because the rounds index contents[0] and contents[1] without
  // a further check.
  if (!manifest || manifest->contents.size() != 2) return 1;
  const KitTransitionItem transition = cutTransition();

  (void)KitPreview::sceneStill(previews, KitPreview::testScene(), false, 320);  // placeholders drawn and cached once
  // All four lists hold milliseconds: a clip of 2.5 s is stored as 2500, and the summary in
  // seconds divides by 1000 again.
  std::vector<double> scene, moment, cut, video;
  size_t sceneBytes = 0, momentBytes = 0, cutBytes = 0, videoBytes = 0;
  // Each round makes all four products in turn. One failure ends the program with status 1 before
  // any figures are printed.
  for (int i = 0; i < rounds; ++i) {
    auto start = std::chrono::steady_clock::now();
    const auto sceneClip = KitPreview::itemVideo(previews, manifest->contents[0], folder, manifest->id);
    if (!sceneClip) return 1;
    scene.push_back(secondsSince(start) * 1000);
    sceneBytes = size_t(sceneClip->size());

    start = std::chrono::steady_clock::now();
    const auto momentClip = KitPreview::itemVideo(previews, manifest->contents[1], folder, manifest->id);
    if (!momentClip) return 1;
    moment.push_back(secondsSince(start) * 1000);
    momentBytes = size_t(momentClip->size());

    start = std::chrono::steady_clock::now();
    // The span covers drawing the pictures as well as encoding them. The same 320x180 goes to both
    // calls, so the clip settings agree with the size the pictures were asked for.
    const auto cutClip = encodeClip(KitPreview::transitionClip(previews, transition, QSize(320, 180)), QSize(320, 180));
    if (!cutClip) return 1;
    cut.push_back(secondsSince(start) * 1000);
    cutBytes = size_t(cutClip->size());

    start = std::chrono::steady_clock::now();
    // This takes the package folder, not the manifest parsed above, so the files must still be on
    // disk in every round.
    const auto promo = KitPreview::storeRenders(previews, folder);
    if (!promo) return 1;
    video.push_back(secondsSince(start) * 1000);
    // Sizes are overwritten each round, so the report shows those of the last one, while the times
    // cover all rounds.
    videoBytes = size_t(promo->size());
  }
  printFigures("scene store clip (90 frames 320x180, encoded)", scene);
  printFigures("moment store clip (80 frames 320x180, encoded)", moment);
  printFigures("transition store clip (1.2 s, encoded)", cut);
  printFigures("promotional video (scene + moment, 960x540 24 fps)", video);
  std::printf("seconds at p50: scene %.2f, moment %.2f, transition %.2f, video %.2f\n", percentile(scene, 0.5) / 1000,
              percentile(moment, 0.5) / 1000, percentile(cut, 0.5) / 1000, percentile(video, 0.5) / 1000);
  // The limit is cast because printf does no conversion of its own and %lld needs a long long. It
  // is printed for comparison and does not affect the exit status.
  std::printf("bytes: scene %zu, moment %zu, transition %zu (limit %lld), video %zu\n", sceneBytes, momentBytes,
              cutBytes, static_cast<long long>(KitPreview::kItemVideoLimit), videoBytes);
  std::printf("reference: each clip under 6 s, the video under 30 s on two cores\n");
  return 0;
}
