/*
 * Builds a fixed set of named scenes from constants and supplies the JSON, file and printing
 * helpers that go with them. fixtureScenes assembles each scene through scene and layer, which
 * take their ids from fixedID, so two runs give equal ids and values. The name paired with each
 * scene is also a file stem: fixturePath turns it into a path that readFile can load. edited and
 * parseJson work on JSON values alone, and the PrintTo overloads turn model and Qt values into
 * text for test failure messages. The functions share no mutable state, so they can be called in
 * any order.
 */
#include "TestSupport.h"

#include <QFile>
#include <functional>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace pellavo::testing {

// Writes n in hexadecimal, zero-padded to the 12 digits of the last UUID group: fixedID(90) ends
// in 00000000005a, not in 90. Keep that in mind when matching an id in a JSON file to a number
// here.
QUuid fixedID(int n) {
  return QUuid::fromString(QStringLiteral("abcdef00-0000-4000-8000-%1").arg(n, 12, 16, QLatin1Char('0')));
}

Layer layer(int n, const QString& name, LayerKind kind, NRect frame) {
  return Layer::make(fixedID(n), name, std::move(kind), frame);
}

namespace {

// Sets only the id, name and layers. Groups, origin and background stay as StudioScene constructs
// them until the caller changes them.
StudioScene scene(int n, const QString& name, std::vector<Layer> layers) {
  StudioScene s;
  s.id = fixedID(n);
  s.name = name;
  s.layers = std::move(layers);
  return s;
}

TextStyle headline() {
  TextStyle s;
  s.size = 72;
  s.weight = TextStyle::Weight::bold;
  s.align = TextStyle::Align::center;
  s.font = QStringLiteral("Inter");
  s.uppercase = true;
  s.vertical = TextStyle::Align::leading;
  s.fixedWidth = false;
  s.color = RGBA{1, 0.84, 0.23, 1};
  return s;
}

}  // namespace

// Numbers follow a pattern: scene n holds layers n1, n2 and so on, so scene 4 has layers 41 and
// 42. They are unique within a scene only, because 11 is both the first scene's camera layer and
// the last scene's own id.
std::vector<std::pair<QString, StudioScene>> fixtureScenes() {
  std::vector<std::pair<QString, StudioScene>> out;

  {  // Cameras and a captured screen in one group, from a kit package.
    Layer cam = layer(11, "Kamera", LayerKind::Source{"cam:usb-046d-0825"}, kWholeCanvas);
    cam.fit = Layer::Fit::fit;
    cam.crop = NRect{0.1, 0, 0.8, 1};
    cam.backdrop = Layer::Backdrop::remove;
    // Filled by position, so reordering the fields of MatteSettings would silently move these
    // flags to other settings.
    cam.matte = MatteSettings{MatteSettings::Quality::best, true, false, 0.2, false, true, true};
    cam.look = LookSettings{"sicak", 0.6};
    cam.lens = LensSettings{"kit:lenses/balik", 1};
    cam.group = fixedID(90);
    Layer screen = layer(12, "Ekran", LayerKind::Source{"screen:display-1"}, NRect{0.55, 0.1, 0.4, 0.4});
    screen.circle = true;
    screen.rotation = 12.5;
    screen.vertical = VerticalPlacement{NRect{0, 0.6, 1, 0.3}, false};
    screen.group = fixedID(90);
    StudioScene s = scene(1, "Kamera ve ekran", {cam, screen});
    // The group id has to equal the one given to cam and screen above, since that number is the
    // only link between the layers and their group.
    s.groups = {LayerGroup{fixedID(90), "Grup 1", true, false}};
    s.origin = SceneOrigin{"com.pellavo.kit.studio", "1.2.0", "kamera-ekran", "3"};
    out.emplace_back("source", s);
  }
  {  // A picture with every finishing and both animations, over an image background.
    Layer pic = layer(21, "Logo", LayerKind::Image{"/home/u/.local/share/Pellavo/Media/1A2B3C4D-logo.png"},
                      NRect{0.02, 0.03, 0.15, 0.2});
    pic.opacity = 0.8;
    pic.cornerRadius = 24;
    pic.borderWidth = 4;
    pic.borderColor = RGBA{0.1, 0.2, 0.3, 0.5};
    pic.shadow = true;
    pic.shader = LayerShader{"/kits/dalga.metal", 0.75, std::vector<double>{1, 0.5, -2}};
    LayerMotion loop;
    loop.loop = 4;
    // The first number of each key runs up to the loop length of 4. The x values start and end at
    // 0, so they join up when repeated, while the rotate values end at 3 after starting at -3.
    loop.x = std::vector<LayerMotion::Key>{{0, 0, {}}, {2, 0.05, QString("inOut")}, {4, 0, QString("sine")}};
    loop.rotate = std::vector<LayerMotion::Key>{{0, -3, {}}, {4, 3, {}}};
    pic.motion = loop;
    LayerMotion enter;
    enter.opacity = std::vector<LayerMotion::Key>{{0, 0, {}}, {0.4, 1, QString("out")}};
    enter.scale = std::vector<LayerMotion::Key>{{0, 0.6, {}}, {0.4, 1, QString("back")}};
    // Assigns a list with no keys, whereas enter.x is not touched at all.
    enter.y = std::vector<LayerMotion::Key>{};
    pic.enter = enter;
    StudioScene s = scene(2, "Logo", {pic});
    s.background.kind = Background::Kind::image;
    // The main image is a web address and the vertical one a local path, so one scene carries both
    // forms.
    s.background.imagePath = "https://example.com/arka.jpg";
    s.background.verticalImagePath = "/home/u/dikey.jpg";
    out.emplace_back("image", s);
  }
  {  // A text layer over a gradient.
    StudioScene s = scene(3, "Başlık", {layer(31, "Başlık", LayerKind::Text{"Canlı yayın başlıyor", headline()},
                                             NRect{0.1, 0.4, 0.8, 0.2})});
    s.background.kind = Background::Kind::gradient;
    s.background.color = RGBA{0.2, 0, 0.4, 1};
    s.background.angle = 135;
    out.emplace_back("text", s);
  }
  {  // A gradient shape over a shader background.
    Layer bar = layer(41, "Şerit", LayerKind::Shape{ShapeStyle{RGBA{1, 0, 0, 1}, RGBA{0, 0, 1, 0.5}}},
                      NRect{0, 0.85, 1, 0.15});
    // The second color is left empty here, while the bar above supplies both.
    Layer plain = layer(42, "Kutu", LayerKind::Shape{ShapeStyle{RGBA{0, 0, 0, 0.5}, {}}}, NRect{0.7, 0.1, 0.25, 0.3});
    StudioScene s = scene(4, "Şekiller", {bar, plain});
    s.background.kind = Background::Kind::shader;
    s.background.shaderPath = "/kits/plazma.metal";
    s.background.shaderParams = std::vector<double>{0.25, 3};
    s.background.shaderSpeed = 0.5;
    out.emplace_back("shape", s);
  }
  {  // A ticker over an animated background item.
    TickerContent t;
    t.items = {"Hoş geldiniz", "İzleyici: {{yayin.izleyici.toplam|kisa}}"};
    StudioScene s = scene(5, "Kayan yazı", {layer(51, "Kayan yazı", LayerKind::Ticker{t}, NRect{0, 0.92, 1, 0.08})});
    s.background.kind = Background::Kind::animated;
    s.background.motion = BackgroundMotion{"aurora", 0.7, true};
    s.background.itemID = "builtin:bg/aurora";
    s.background.itemPath = "/kits/aurora/item.json";
    // QMap iterates in key order, so the order written here does not affect the order in which
    // entries are visited.
    s.background.itemNumbers = QMap<QString, double>{{"hiz", 1.5}, {"yogunluk", 0.3}};
    s.background.itemColors = QMap<QString, QString>{{"ana", "#FF0066"}};
    out.emplace_back("ticker", s);
  }
  {  // A clock, left out of the vertical output.
    TextStyle style;
    style.size = 48;
    Layer clock = layer(61, "Saat", LayerKind::Clock{"HH:mm", style}, NRect{0.85, 0.03, 0.12, 0.07});
    // Holds no frame and sets the flag, the reverse of the screen layer in the first scene, which
    // has a frame and a false flag.
    clock.vertical = VerticalPlacement{std::nullopt, true};
    out.emplace_back("clock", scene(6, "Saat", {clock}));
  }
  {  // A grid list of live rows with pictures.
    DataList list;
    list.source = "yayin.bagiscilar";
    list.templateText = "{{#}}. {{ad}} — {{tutar|tam}}";
    list.imageField = "avatar";
    list.layout = DataList::Layout::grid;
    list.limit = 6;
    list.columns = 3;
    list.rowBackground = RGBA{0, 0, 0, 0};
    out.emplace_back("list", scene(7, "Bağışçılar", {layer(71, "Liste", LayerKind::List{list}, NRect{0.05, 0.2, 0.4, 0.6})}));
  }
  {  // A goal ring.
    Metric m;
    m.path = "yayin.bagis.toplam";
    m.format = "kisa";
    // Non-ASCII literals become QString by UTF-8 decoding, so this source must stay saved as
    // UTF-8.
    m.label = "Bağış hedefi";
    m.prefix = "₺";
    m.suffix = " toplandı";
    m.display = Metric::Display::ring;
    m.goal = 5000;
    m.arrow = true;
    out.emplace_back("metric", scene(8, "Hedef", {layer(81, "Hedef", LayerKind::Metric{m}, NRect{0.7, 0.6, 0.25, 0.35})}));
  }
  {  // A chat box with a look package, its settings and every part-style override.
    ChatBox chat;
    chat.look = ChatBox::Look::bubbles;
    chat.platforms = {"youtube", "twitch"};
    chat.events = false;
    chat.size = 28;
    chat.alignRight = true;
    chat.life = 30;
    chat.icons = false;
    chat.background = 0.6;
    PartStyle style;
    style.font = "Inter";
    style.weight = TextStyle::Weight::medium;
    style.color = RGBA{1, 1, 1, 1};
    style.nameColor = RGBA{0.5, 0.8, 1, 1};
    style.fill = RGBA{0, 0, 0, 0.7};
    style.border = RGBA{1, 1, 1, 0.2};
    style.borderWidth = 2;
    style.radius = 0.5;
    style.shadow = false;
    style.spacing = 1.2;
    style.uppercase = true;
    style.enter = PartStyle::Enter::slide;
    chat.style = style;
    chat.pack = "kit:chatlooks/neon";
    // One entry for each of the three value forms used in these fixtures: flag, number and text.
    chat.values = KitValues{{"parlak", KitValue::flag(true)}, {"bosluk", KitValue::number(12)},
                            {"renk", KitValue::text("#00FFAA")}};
    out.emplace_back("chat", scene(9, "Sohbet", {layer(91, "Sohbet", LayerKind::Chat{chat}, NRect{0.7, 0.1, 0.28, 0.8})}));
  }
  {  // Captions with a partial style.
    CaptionBox box;
    box.look = CaptionBox::Look::highlight;
    box.lines = 3;
    box.align = CaptionBox::Align::leading;
    box.show = CaptionBox::Show::translation;
    box.accent = "#33CCFF";
    // Only the border and its width are set, in contrast to the chat style above, so the remaining
    // fields keep their constructed state.
    PartStyle style;
    style.border = RGBA{0, 0, 0, 1};
    style.borderWidth = 3;
    box.style = style;
    out.emplace_back("caption",
                     scene(10, "Altyazı", {layer(101, "Altyazı", LayerKind::Caption{box}, NRect{0.1, 0.78, 0.8, 0.16})}));
  }
  {  // A 3D item with its settings.
    ThreeBox box;
    box.item = "kit:uc-boyut/kupa";
    box.path = "/kits/uc-boyut/kupa.json";
    box.values = KitValues{{"donus", KitValue::number(0.25)}, {"etiket", KitValue::text("Şampiyon")}};
    out.emplace_back("three", scene(11, "Kupa", {layer(111, "Kupa", LayerKind::Three{box}, NRect{0.3, 0.2, 0.4, 0.6})}));
  }
  return out;
}

// The macro must expand to a string literal, because it is joined to the "/" at compile time. The
// name "source" gives the fixture directory followed by /source.json.
QString fixturePath(const QString& name) {
  return QStringLiteral(PELLAVO_SCENE_FIXTURES "/") + name + QStringLiteral(".json");
}

// A file that cannot be opened gives an empty array, which a caller cannot tell from an empty
// file.
QByteArray readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// Walks down one key per level and rebuilds each container on the way back, so root itself is
// unchanged. For "layers/0/crop" it copies the root object, the layers array and layer 0, changes
// crop in the last, then stores each copy in its parent. A key that contains a slash cannot be
// addressed.
QJsonValue edited(const QJsonValue& root, const QString& path, std::optional<QJsonValue> value) {
  const QStringList keys = path.split(QLatin1Char('/'));
  // A std::function held by reference lets the lambda call itself by name.
  std::function<QJsonValue(const QJsonValue&, int)> step = [&](const QJsonValue& node, int depth) -> QJsonValue {
    const QString& key = keys.at(depth);
    const bool last = depth == keys.size() - 1;
    if (node.isArray()) {
      QJsonArray a = node.toArray();
      // The node's type, not the look of the key, decides that this is an index. Text that is not
      // a number converts to 0, and the index must already exist, so this cannot append.
      const int i = key.toInt();
      if (last) {
        if (value) a[i] = *value;
        else a.removeAt(i);
      } else {
        a[i] = step(a.at(i), depth + 1);
      }
      return a;
    }
    // A missing or non-object node converts to an empty object, so absent levels are created:
    // setting "a/b" to 1 in {} gives {"a":{"b":1}}. Removing "a/b" from {} likewise leaves
    // {"a":{}}.
    QJsonObject o = node.toObject();
    if (last) {
      if (value) o.insert(key, *value);
      else o.remove(key);
    } else {
      o.insert(key, step(o.value(key), depth + 1));
    }
    return o;
  };
  return step(root, 0);
}

// Text that fails to parse gives a null document and so an empty object, the same result as "{}".
QJsonValue parseJson(const char* text) {
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text));
  return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// Follows the stored order of the layers. A scene without layers gives an empty string, and a
// comma inside a name would look like a separator.
QString order(const StudioScene& scene) {
  QStringList names;
  for (const Layer& l : scene.layers) names.append(l.name);
  return names.join(QLatin1Char(','));
}

}  // namespace pellavo::testing

namespace pellavo {

// GoogleTest finds PrintTo by argument-dependent lookup, so each overload must sit in the
// namespace of the type it prints.
void PrintTo(const NRect& r, std::ostream* os) { *os << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")"; }

// Goes through toJson, so a failure shows the serialized form on one line, and a field that toJson
// leaves out will not appear.
void PrintTo(const Layer& l, std::ostream* os) { *os << QJsonDocument(toJson(l)).toJson(QJsonDocument::Compact).toStdString(); }

void PrintTo(const StudioScene& s, std::ostream* os) {
  *os << QJsonDocument(toJson(s)).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace pellavo

// Opens Qt's own namespace when Qt is built with one and expands to nothing otherwise, which keeps
// lookup working in both builds.
QT_BEGIN_NAMESPACE
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// Drops the braces so that the output has the same form as the text in fixedID.
void PrintTo(const QUuid& id, std::ostream* os) { *os << id.toString(QUuid::WithoutBraces).toStdString(); }
QT_END_NAMESPACE
