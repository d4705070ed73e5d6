/*
 * Builds sample scenes from plain layer values and hands them to the switcher. Small helpers make
 * the layers, one function per demo arranges them, and the entry points list the result as
 * transient before adding it. From there a scene goes either to the inline editor or through
 * preview to program. The live data demo does both with two scenes and then walks the edited one's
 * layers on a timer. Frames are fractions of the canvas, so {0, 0, 1, 1} fills it.
 */
#include "app/content/LaunchDemos.h"

#include "app/content/LaunchOptions.h"
#include "studio/navigation/Navigation.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"

#include <QPointer>

#include <memory>

#include <QString>

namespace pellavo {

namespace {

Layer text(const QString& name, const QString& words, double size, TextStyle::Weight weight, NRect frame) {
  TextStyle style;
  style.size = size;
  style.weight = weight;
  return Layer::make(name, LayerKind::Text{words, style}, frame);
}

Layer shape(const QString& name, RGBA fill, NRect frame) {
  return Layer::make(name, LayerKind::Shape{ShapeStyle{fill, std::nullopt}}, frame);
}

StudioScene scene(const QString& name, std::vector<Layer> layers) {
  StudioScene s;
  // The id is given here rather than left to the scene list, because callers need it for the
  // transient set before they add the scene.
  s.id = QUuid::createUuid();
  s.name = name;
  s.background.color = RGBA{0.08, 0.1, 0.16, 1};
  s.layers = std::move(layers);
  return s;
}

StudioScene textDemo() {
  return scene(QStringLiteral("Yazı denemesi"),
               {text(QStringLiteral("Başlık"), QStringLiteral("Hoş geldiniz"), 96, TextStyle::Weight::heavy,
                     {0.08, 0.2, 0.84, 0.18}),
                text(QStringLiteral("Alt yazı"), QStringLiteral("Canlı yayında birazdan başlıyoruz"), 48,
                     TextStyle::Weight::medium, {0.08, 0.42, 0.84, 0.1}),
                text(QStringLiteral("Not"), QStringLiteral("Türkçe: ğüşıöç İĞÜŞÖÇ"), 36, TextStyle::Weight::regular,
                     {0.08, 0.6, 0.6, 0.08})});
}

StudioScene circleDemo() {
  std::vector<Layer> layers;
  const RGBA colours[] = {{0.95, 0.29, 0.16, 1}, {0.2, 0.6, 0.95, 1}, {0.3, 0.8, 0.4, 1}};
  for (int i = 0; i < 3; ++i) {
    // The left edges come out at 0.12, 0.40 and 0.68. With a width of 0.2 the last circle ends at
    // 0.88, which leaves the same margin on both sides.
    Layer c = shape(QStringLiteral("Daire %1").arg(i + 1), colours[i], {0.12 + 0.28 * i, 0.3, 0.2, 0.36});
    c.circle = true;
    c.squareCircleFrame();
    layers.push_back(std::move(c));
  }
  return scene(QStringLiteral("Daire denemesi"), std::move(layers));
}

StudioScene groupDemo() {
  LayerGroup group{QUuid::createUuid(), QStringLiteral("Kartlar"), true, false};
  Layer a = shape(QStringLiteral("Kart A"), {0.95, 0.29, 0.16, 1}, {0.1, 0.15, 0.3, 0.3});
  Layer b = shape(QStringLiteral("Kart B"), {0.2, 0.6, 0.95, 1}, {0.45, 0.2, 0.2, 0.25});
  Layer c = shape(QStringLiteral("Kart C"), {0.3, 0.8, 0.4, 1}, {0.6, 0.55, 0.3, 0.3});
  // Membership is kept on the layer as an id, so the group must also be put into s.groups below or
  // the id would name nothing in the scene. Card A gets no id and shows a layer outside the group
  // next to the grouped ones.
  b.group = group.id;
  c.group = group.id;
  StudioScene s = scene(QStringLiteral("Grup denemesi"), {a, b, c});
  s.groups = {group};
  return s;
}

StudioScene rotationDemo() {
  std::vector<Layer> layers;
  const double angles[] = {-30, 15, 90};
  for (int i = 0; i < 3; ++i) {
    // From one shape to the next the left edge moves from 0.1 to 0.4 to 0.7 and green falls from
    // 0.75 to 0.55 to 0.35, so the three angles are easy to tell apart.
    Layer l = shape(QStringLiteral("Dönen %1").arg(i + 1), {0.95, 0.75 - 0.2 * i, 0.2, 1}, {0.1 + 0.3 * i, 0.35, 0.2, 0.25});
    l.rotation = angles[i];
    layers.push_back(std::move(l));
  }
  layers.push_back(text(QStringLiteral("Eğik yazı"), QStringLiteral("Açılı yazı"), 64, TextStyle::Weight::bold,
                        {0.3, 0.7, 0.4, 0.12}));
  // back() is the text layer just pushed; this line has to stay directly after that push.
  layers.back().rotation = -8;
  return scene(QStringLiteral("Döndürme denemesi"), std::move(layers));
}

// One layer placed by hand in the tall layout, one hidden there, one automatic.
StudioScene verticalDemo() {
  Layer title = text(QStringLiteral("Başlık"), QStringLiteral("Dikey yayın"), 80, TextStyle::Weight::heavy,
                     {0.05, 0.08, 0.5, 0.14});
  title.vertical = VerticalPlacement{NRect{0.08, 0.12, 0.84, 0.1}, std::nullopt};
  Layer wideOnly = shape(QStringLiteral("Yalnız yatay"), {0.2, 0.6, 0.95, 1}, {0.7, 0.1, 0.25, 0.2});
  // No tall frame is given here, only the hidden flag. The title above is the reverse case, with a
  // frame and no flag, and the card below leaves vertical unset.
  wideOnly.vertical = VerticalPlacement{std::nullopt, true};
  Layer card = shape(QStringLiteral("Kart"), {0.95, 0.29, 0.16, 1}, {0.3, 0.45, 0.4, 0.4});
  return scene(QStringLiteral("Dikey denemesi"), {card, wideOnly, title});
}

// A screen with made-up secrets, as the guard sees a capture, under a heading.
// Names and words are looked up once, when the scene is made.
StudioScene secretDemo() {
  // The layer uses the same source id that the "secretdemo" launch row passes to showSecretSample,
  // which is how scene and sample find each other.
  Layer screen = Layer::make(localized("Örnek ekran"), LayerKind::Source{kSecretDemoSource}, {0.04, 0.14, 0.92, 0.82});
  Layer title = text(localized("Başlık"), localized("Gizli bilgiler yayına çıkmaz"), 56,
                     TextStyle::Weight::bold, {0.04, 0.02, 0.92, 0.1});
  return scene(localized("Gizli bilgi denemesi"), {screen, title});
}

Layer metric(const QString& name, const QString& path, const QString& label, Metric::Display display, NRect frame) {
  Metric m;
  m.path = path;
  m.label = label;
  m.display = display;
  return Layer::make(name, LayerKind::Metric{m}, frame);
}

// The stream's values as the go-live engine keeps them: counts, and words.
std::vector<StudioScene> liveDataDemo() {
  // Three tiles of width 0.26 start at 0.06, 0.37 and 0.68, giving gaps of 0.05 and outer margins
  // of 0.06. The text layers carry {{…}} placeholders, passed as the argument of a localized
  // sentence where there is one, so a translation cannot alter the path inside.
  StudioScene counts = scene(
      localized("Canlı veri: sayılar"),
      {metric(localized("İzleyici"), QStringLiteral("yayin.izleyici.toplam"), localized("İzleyici"),
              Metric::Display::number, {0.06, 0.2, 0.26, 0.3}),
       metric(localized("İzlenme"), QStringLiteral("yayin.izlenme.toplam"), localized("İzlenme"),
              Metric::Display::bar, {0.37, 0.2, 0.26, 0.3}),
       metric(localized("Abone"), QStringLiteral("yayin.abone.toplam"), localized("Abone"),
              Metric::Display::ring, {0.68, 0.2, 0.26, 0.3}),
       text(localized("Süre"), localized("Yayında %@", QStringLiteral("{{yayin.sure}}")), 44, TextStyle::Weight::medium,
            {0.06, 0.62, 0.88, 0.1})});
  StudioScene words = scene(
      localized("Canlı veri: yazılar"),
      {text(localized("Başlık"), QStringLiteral("{{yayin.baslik}}"), 72, TextStyle::Weight::heavy,
            {0.06, 0.12, 0.88, 0.16}),
       text(localized("Son takipçi"), localized("Son takipçi: %@", QStringLiteral("{{yayin.son.takipci}}")), 44,
            TextStyle::Weight::medium, {0.06, 0.4, 0.88, 0.1}),
       text(localized("Sohbet"), QStringLiteral("{{yayin.sohbet.yazar}}: {{yayin.sohbet.mesaj}}"), 40,
            TextStyle::Weight::regular, {0.06, 0.56, 0.88, 0.1})});
  return {counts, words};
}

// The edited scene's layers selected in turn; each step holds the walk, so
// it ends with its last step.
struct LayerWalk {
  // Becomes null if the switcher is destroyed between two steps, which the walk checks before it
  // selects again.
  QPointer<Switcher> sw;
  std::vector<QUuid> layers;
  LaunchActions* actions = nullptr;
  std::function<void()> done;
};

// Selects layer i now and asks for layer i + 1 two seconds later. With three layers the selections
// fall at 0, 2 and 4 s, and the call with i = 3 at 6 s logs the end and runs done. An empty list,
// or a switcher that has gone, reaches that ending at once, so whatever waits on done still
// continues.
void walkLayers(const std::shared_ptr<LayerWalk>& walk, size_t i) {
  if (walk->sw && i < walk->layers.size()) {
    walk->sw->selectLayer(walk->layers[i]);
    walk->actions->after(2, [walk, i] { walkLayers(walk, i + 1); });
    return;
  }
  walk->actions->log(QStringLiteral("[deneme] canlı veri denemesi bitti"));
  walk->done();
}

}  // namespace

void addSecretLiveSource(const std::optional<QString>& sourceID, Switcher& sw, LaunchActions& actions) {
  if (!sourceID) {
    actions.log(QStringLiteral("[deneme] kayıtlı ekran kaynağı yok"));
    return;
  }
  StudioScene s = scene(localized("Ekran denemesi"),
                        {Layer::make(localized("Ekran"), LayerKind::Source{*sourceID}, {0, 0, 1, 1})});
  // Listed before the add, so the scene list never holds this scene without its transient mark.
  sw.sceneList().transient.insert(s.id);
  const QUuid id = sw.sceneList().addScene(std::move(s));
  sw.program().setPreviewSceneID(id);
  sw.program().take(true);
  actions.log(QStringLiteral("[deneme] ekran kaynağı sahneye eklendi (kaydedilmez)"));
}

void runLiveDemo(Switcher& sw, LaunchActions& actions, std::function<void()> done) {
  std::vector<QUuid> ids;
  // A mutable reference, because each scene is moved into the list; its id is put in the transient
  // set first.
  for (StudioScene& s : liveDataDemo()) {
    sw.sceneList().transient.insert(s.id);
    ids.push_back(sw.sceneList().addScene(std::move(s)));
  }
  // Both indexes exist because liveDataDemo returns exactly two scenes: the counts go to program
  // and the words to the editor.
  sw.program().setPreviewSceneID(ids[0]);
  sw.program().take(true);
  sw.setEditingSceneID(ids[1]);
  actions.openEditorWindow();
  actions.log(QStringLiteral("[deneme] canlı veri denemesi: %1 sahne").arg(ids.size()));
  // Each data layer of the edited scene in turn, so the inspector shows its binding.
  std::vector<QUuid> layers;
  // The scene is looked up again in the list, since the local one was moved away. Only ids are
  // collected, so the walk keeps no pointers into the scene list while its timers run.
  for (const StudioScene& s : sw.sceneList().scenes())
    if (s.id == ids[1])
      for (const Layer& l : s.layers) layers.push_back(l.id);
  // The first layer is selected before this call returns; the later ones come from timers.
  walkLayers(std::make_shared<LayerWalk>(LayerWalk{&sw, std::move(layers), &actions, std::move(done)}), 0);
}

// An unknown key returns false before the switcher is touched. For a known one the scene is added
// first and the editor opened last, so the editor already has its scene when it shows.
bool buildLaunchDemo(const QString& key, Switcher& sw) {
  StudioScene s;
  if (key == QLatin1String("textdemo")) s = textDemo();
  else if (key == QLatin1String("circledemo")) s = circleDemo();
  else if (key == QLatin1String("groupdemo")) s = groupDemo();
  else if (key == QLatin1String("rotdemo")) s = rotationDemo();
  else if (key == QLatin1String("verticaldemo")) s = verticalDemo();
  else if (key == QLatin1String("secretdemo")) s = secretDemo();
  else return false;
  sw.sceneList().transient.insert(s.id);
  const QUuid id = sw.sceneList().addScene(std::move(s));
  sw.setEditingSceneID(id);
  Navigation::of(sw).setIsEditing(true);
  if (key == QLatin1String("verticaldemo")) sw.setEditVertical(true);
  return true;
}

}  // namespace pellavo
