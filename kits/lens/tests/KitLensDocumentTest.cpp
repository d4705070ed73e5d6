// The lens shader's needs and messages, and the lens document's reader.

#include "kits/lens/KitLensItem.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// These tests compile lens shaders from text and read lens documents from JSON, checking the exact
// messages an author of a lens would see. lensSource wraps a body in the required head and
// compiled turns the result into a shader. Draft keeps shader and image files in a temporary
// folder and hands out the resolver that finds them by name. For the reader, base gives a small
// valid document, a test changes it, and parse returns the item together with its report. An item
// and its issues are checked separately, since a document can have issues and still yield an item.
const QString kHead =
    QStringLiteral("float4 lens(sampler src, float2 size, float2 uv, float time, float amount, float4 p, KitLens k)");

QString lensSource(const QString& body, const QString& extra = {}) {
  return kHead.left(kHead.size() - 1) + extra + QStringLiteral(") {\n") + body + QStringLiteral("\n}\n");
}

// Returns null after recording the failure, so a caller that goes on to use the shader has to
// assert it first.
std::shared_ptr<const KitLensShader> compiled(const QString& source) {
  auto c = KitLensShader::compile(source);
  if (auto* failure = std::get_if<QString>(&c)) {
    ADD_FAILURE() << failure->toStdString();
    return nullptr;
  }
  return std::get<std::shared_ptr<const KitLensShader>>(c);
}

TEST(KitLensShader, NeedsFlagsComeFromTheSourceWithoutComments) {
  struct Case {
    const char* body;
    // The underscore in body_ only keeps this flag apart from body, the shader text above it.
    bool face, hands, mask, soft, points, body_, blur1, blur2;
  };
  // Some reads bring a second need with them: SOFT needs the mask too, and PT needs the face as
  // well as the points. In the commented case the line break ends the comment, so the return after
  // it is real code while the names before it must not count.
  const Case cases[] = {
      {"return PIC(uv);", false, false, false, false, false, false, false, false},
      {"// MASK(k, uv) PT(k, 1) BLUR1(k, uv) k.yaw\n return PIC(uv);", false, false, false, false, false, false,
       false, false},
      {"return PIC(uv) * SOFT(k, uv);", false, false, true, true, false, false, false, false},
      {"return PIC(uv) * MASK(k, uv);", false, false, true, false, false, false, false, false},
      {"float3 q = PT(k, 3); return PIC(uv) + float4(q, 0);", true, false, false, false, true, false, false, false},
      {"return PIC(uv) * k.yaw;", true, false, false, false, false, false, false, false},
      {"return PIC(uv) * k.pinch1 * k.bodyOn;", false, true, false, false, false, true, false, false},
      {"return BLUR1(k, uv) + BLUR2(k, uv);", false, false, false, false, false, false, true, true},
  };
  for (const Case& c : cases) {
    const auto s = compiled(lensSource(QString::fromUtf8(c.body)));
    ASSERT_TRUE(s) << c.body;
    EXPECT_EQ(s->needsFace(), c.face) << c.body;
    EXPECT_EQ(s->needsHands(), c.hands) << c.body;
    EXPECT_EQ(s->needsMask(), c.mask) << c.body;
    EXPECT_EQ(s->needsSoft(), c.soft) << c.body;
    EXPECT_EQ(s->needsPoints(), c.points) << c.body;
    EXPECT_EQ(s->needsBody(), c.body_) << c.body;
    EXPECT_EQ(s->needsBlur1(), c.blur1) << c.body;
    EXPECT_EQ(s->needsBlur2(), c.blur2) << c.body;
  }
}

TEST(KitLensShader, FailureTexts) {
  // Gives an empty string when the source compiles, so the expectations below fail with a plain
  // mismatch instead of std::get throwing.
  auto text = [](const QString& source) {
    auto c = KitLensShader::compile(source);
    return std::holds_alternative<QString>(c) ? std::get<QString>(c) : QString();
  };
  EXPECT_TRUE(text(QStringLiteral("float4 effect(sampler src) { return float4(1); }")).startsWith(QStringLiteral("- ")));
  // The parameters p and k are missing. The message quotes the whole head, so a change to the
  // entry function's signature has to reach kHead too.
  EXPECT_EQ(text(QStringLiteral("float4 lens(sampler src, float2 size, float2 uv, float time, float amount) {\n return "
                                "PIC(uv);\n}\n")),
            QStringLiteral("- the entry function is missing or has the wrong parameters. It must be exactly: ") + kHead +
                QStringLiteral(" (add `, KitSet s` at the end to read settings)"));
  const QString typed = text(lensSource(QStringLiteral("float4 c = PIC(uv);\nfloat x = c;\nfloat y = c;\nreturn c;")));
  EXPECT_TRUE(typed.startsWith(QStringLiteral("- line 3: "))) << typed.toStdString();
  EXPECT_TRUE(typed.contains(QStringLiteral("- line 4: "))) << typed.toStdString();
}

TEST(KitLensShader, CacheReturnsTheSameShaderAndEmptiesAtItsLimit) {
  const QString source = lensSource(QStringLiteral("return PIC(uv) * 0.5;"));
  const auto a = compiled(source);
  // Comparing the shared pointers shows that the second compile handed back the same object, not
  // an equal one.
  EXPECT_EQ(compiled(source), a);
  // The extra parameter goes in before the closing bracket; takesSet is how the document reader
  // can tell that a shader accepts settings.
  const auto set = compiled(lensSource(QStringLiteral("return PIC(uv) * s.v[0];"), QStringLiteral(", KitSet s")));
  ASSERT_TRUE(set);
  EXPECT_TRUE(set->takesSet());
  // Sources of this run only, so none is already cached.
  static int run = 0;
  // The counter survives when the test is repeated in one process, so each run has its own text.
  // The mark is a line comment at the end of the body, and lensSource adds a line break after it;
  // without that the closing brace would be commented out.
  const QString mark = QStringLiteral("\n// run %1").arg(++run);
  // Fills the cache from whatever size earlier tests left it at. The loop ends only if every new
  // source adds an entry, which is why the factor changes with k.
  for (int k = 0; KitLensShader::kernelCacheSize() < KitLensShader::kKernelCacheLimit; ++k) {
    compiled(lensSource(QStringLiteral("return PIC(uv) * %1.0;").arg(k + 2) + mark));
  }
  // The cache is exactly full at this point. One more source empties it completely and is then the
  // only entry; nothing is dropped one by one.
  compiled(lensSource(QStringLiteral("return PIC(uv) * 0.25;") + mark));
  EXPECT_EQ(KitLensShader::kernelCacheSize(), 1);
}

// A draft folder with a few assets, and the reader's issues as (level, path, message).
struct Draft {
  QTemporaryDir dir;
  // Each shader triggers a different rule of the reader: plain needs no tracking or blur, points
  // reads face points, blur2 reads both blurred copies, and bad has the wrong entry function.
  Draft() {
    write(QStringLiteral("plain.metal"), lensSource(QStringLiteral("return mix(PIC(uv), float4(1, 0, 0, 1), amount);")));
    write(QStringLiteral("points.metal"),
          lensSource(QStringLiteral("float3 q = PT(k, 119); return mix(PIC(uv), float4(q, 1), amount);")));
    write(QStringLiteral("blur2.metal"),
          lensSource(QStringLiteral("return mix(PIC(uv), BLUR1(k, uv) + BLUR2(k, uv), amount);")));
    write(QStringLiteral("bad.metal"), QStringLiteral("float4 lens(int x) { return 1; }"));
    // Both sides are above the 2048 px that the reader's warning names, and the size appears in
    // its text as 4000×3000.
    QImage big(4000, 3000, QImage::Format_RGB32);
    big.fill(Qt::gray);
    big.save(dir.filePath(QStringLiteral("big.png")));
  }
  void write(const QString& name, const QString& text) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8());
  }
  // The returned function holds its own copy of the folder path, not the Draft. The folder is
  // still deleted with the Draft, so the Draft has to live until parsing is done. A name with no
  // file behind it gives nullopt, which the reader turns into a message about the draft.
  KitLensItem::Resolve resolve() const {
    const QString root = dir.path();
    return [root](const QString& name) -> std::optional<QString> {
      const QString p = QDir(root).filePath(name);
      return QFile::exists(p) ? std::optional<QString>(p) : std::nullopt;
    };
  }
};

// A new object is returned on every call, so changes made by one case do not carry over to the
// next.
QJsonObject base(const char* shader = "plain.metal") {
  return QJsonObject{{"kit", 1}, {"type", "lens"}, {"name", "Gözlük"}, {"shader", QJsonObject{{"asset", shader}}}};
}

struct Parsed {
  std::optional<KitLensItem> item;
  // The report exists before parsing starts and is shared with the reader, so its issues can be
  // read even when no item comes back.
  std::shared_ptr<KitReport> report = std::make_shared<KitReport>();
  // Level, path and message must all match in the same issue. Other issues may stand beside it,
  // which lets one broken document report several problems.
  bool has(KitIssue::Level level, const QString& path, const QString& message) const {
    for (const auto& i : report->issues)
      if (i.level == level && i.path == path && i.message == message) return true;
    return false;
  }
  QString dump() const {
    QString out;
    for (const auto& i : report->issues) out += toString(i.level) + QLatin1Char(' ') + i.path + QStringLiteral(": ") + i.message + QLatin1Char('\n');
    return out;
  }
};

// A fixed reference is passed as the lens's id, so the tests differ only in their document and
// resolver.
Parsed parse(const QJsonObject& doc, const KitLensItem::Resolve& resolve) {
  Parsed p;
  p.item = KitLensItem::parse(doc, QStringLiteral("kit:test.pack/gozluk"), resolve, p.report);
  return p;
}

TEST(KitLensItem, ReadsAPlainLensWithItsDefaults) {
  Draft d;
  const auto p = parse(base(), d.resolve());
  ASSERT_TRUE(p.item) << p.dump().toStdString();
  EXPECT_TRUE(p.report->issues.empty()) << p.dump().toStdString();
  EXPECT_EQ(p.item->lens.title, QStringLiteral("Gözlük"));
  // The document gives no note, symbol or tint. The note falls back to the name, the other two to
  // fixed values.
  EXPECT_EQ(p.item->lens.note, QStringLiteral("Gözlük"));
  EXPECT_EQ(p.item->lens.symbol, QStringLiteral("camera.aperture"));
  EXPECT_EQ(p.item->lens.tint, 0x9AA0A6u);
  EXPECT_EQ(p.item->assets, std::set<QString>{QStringLiteral("plain.metal")});
  EXPECT_EQ(p.item->features(), (std::set<QString>{QStringLiteral("lens"), QStringLiteral("shader")}));
  // plain.metal reads neither points nor any face, hand or body value, so no tracking may be asked
  // for.
  EXPECT_FALSE(p.item->wants().any());
}

TEST(KitLensItem, DocumentProblems) {
  using L = KitIssue::Level;
  struct Case {
    const char* what;
    std::function<void(QJsonObject&)> change;
    // False passes an empty resolver, as when no draft is named. Shader and image files then
    // cannot be found, whatever the document says.
    bool resolver;
    L level;
    QString path, message;
    // Kept apart from the level because the two do not always go together: the warnings here leave
    // an item, and so does one of the errors.
    bool yieldsItem;
  };
  const QString imageNameError = QStringLiteral("the name of an image in the package's assets, like \"glasses.png\"");
  const QString countError = QStringLiteral(
      "one or two blurred copies of the camera, like [0.004] or [{\"size\": 0.03, \"lens\": true, \"background\": "
      "true}]");
  // Each change breaks one thing in the base document. The limits are tried just outside: five
  // numbers where four are allowed, three blurs where two are, and a size of 0.0005 under the
  // smallest, 0.001. In the unused blur case a lens value that is not a boolean does not stop the
  // item from being made.
  const std::vector<Case> cases = {
      {"blank name", [](QJsonObject& o) { o["name"] = "   "; }, true, L::error, "name", "1 to 24 characters", false},
      {"no name", [](QJsonObject& o) { o.remove("name"); }, true, L::error, "name", "required", false},
      {"kit 2", [](QJsonObject& o) { o["kit"] = 2; }, true, L::error, "kit", "this app reads kit version 1", false},
      {"five p",
       [](QJsonObject& o) { o["shader"] = QJsonObject{{"asset", "plain.metal"}, {"p", QJsonArray{1, 2, 3, 4, 5}}}; },
       true, L::error, "shader.p", "at most four numbers", false},
      {"txt asset", [](QJsonObject& o) { o["shader"] = QJsonObject{{"asset", "holo.txt"}}; }, true, L::error,
       "shader.asset", "a shader name ending in .metal", false},
      {"no resolver", [](QJsonObject&) {}, false, L::error, "shader.asset", "pass draft_id so the shader can be read",
       false},
      {"missing shader", [](QJsonObject& o) { o["shader"] = QJsonObject{{"asset", "gone.metal"}}; }, true, L::error,
       "shader.asset", "\"gone.metal\" is not in the draft; add it with add_shader first", false},
      {"image without resolver", [](QJsonObject& o) { o["images"] = QJsonArray{"a.png"}; }, false, L::error,
       "images[0]", "\"a.png\" is not in this draft's assets. Add it with add_asset first.", false},
      {"dotted image", [&](QJsonObject& o) { o["images"] = QJsonArray{"../x.png"}; }, true, L::error, "images[0]",
       imageNameError, false},
      {"video image", [&](QJsonObject& o) { o["images"] = QJsonArray{"clip.mov"}; }, true, L::error, "images[0]",
       imageNameError, false},
      {"big image", [](QJsonObject& o) { o["images"] = QJsonArray{"big.png"}; }, true, L::warning, "images[0]",
       "\"big.png\" is 4000×3000; a lens image is read on every frame, keep it under 2048 px on a side", true},
      {"empty blur", [](QJsonObject& o) { o["blur"] = QJsonArray{}; }, true, L::error, "blur", countError, false},
      {"three blurs", [](QJsonObject& o) { o["blur"] = QJsonArray{0.01, 0.01, 0.01}; }, true, L::error, "blur",
       countError, false},
      {"tiny blur", [](QJsonObject& o) { o["blur"] = QJsonArray{0.0005}; }, true, L::error, "blur[0].size",
       "how far it spreads, as a share of the picture's height: 0.001…0.06", false},
      {"radius key", [](QJsonObject& o) { o["blur"] = QJsonArray{QJsonObject{{"size", 0.01}, {"radius", 3}}}; }, true,
       L::error, "blur[0]", "unknown key \"radius\"; a blur is {\"size\", \"lens\", \"background\"}", false},
      {"unused blur", [](QJsonObject& o) { o["blur"] = QJsonArray{QJsonObject{{"size", 0.01}, {"lens", "yes"}}}; },
       true, L::warning, "blur", "the shader never reads BLUR1 or BLUR2; drop \"blur\" (each copy costs a pass)", true},
      {"blur2 with one", [](QJsonObject& o) {
         // This is the one error in the table that still yields an item: the document itself can
         // be read, but its single entry does not cover the shader's second copy.
         o["shader"] = QJsonObject{{"asset", "blur2.metal"}};
         o["blur"] = QJsonArray{0.01};
       }, true, L::error, "blur", "the shader reads BLUR2(k, uv): give \"blur\" two entries", true},
      {"points no track", [](QJsonObject& o) { o["shader"] = QJsonObject{{"asset", "points.metal"}}; }, true,
       L::warning, "track",
       "the shader reads points with PT(k, i): only the face points are tracked. If it also draws hands or the body, "
       "add \"track\": [\"hands\", \"body\"] to the document; if the face is all it needs, say \"track\": [\"face\"]",
       true},
      {"text setting",
       [](QJsonObject& o) {
         o["settings"] = QJsonArray{QJsonObject{{"id", "t"}, {"type", "text"}, {"name", "T"}, {"default", "x"}}};
       },
       true, L::error, "settings[0].type", "a text setting is only for transitions and interactions", false},
      {"settings not taken",
       [](QJsonObject& o) {
         // The slider itself is valid. The warning arises because the lens function in plain.metal
         // has no KitSet parameter to receive it.
         o["settings"] = QJsonArray{QJsonObject{{"id", "a"}, {"type", "slider"}, {"name", "A"}, {"default", 0.5}}};
       },
       true, L::warning, "settings",
       "the shader does not take them: add `KitSet s` as the last parameter of lens(…) and read s.v[i]", true},
      {"unknown symbol", [](QJsonObject& o) { o["symbol"] = "no.such.symbol"; }, true, L::warning, "symbol",
       "\"no.such.symbol\" is not a symbol this app knows; \"camera.aperture\" is used instead", true},
  };
  Draft d;
  for (const Case& c : cases) {
    QJsonObject doc = base();
    c.change(doc);
    // The Draft is shared by all cases, which works because the cases change only the document and
    // leave the files alone.
    const auto p = parse(doc, c.resolver ? d.resolve() : KitLensItem::Resolve());
    EXPECT_TRUE(p.has(c.level, c.path, c.message)) << c.what << "\n" << p.dump().toStdString();
    EXPECT_EQ(p.item.has_value(), c.yieldsItem) << c.what << "\n" << p.dump().toStdString();
  }
}

TEST(KitLensItem, QuietCasesAndReadValues) {
  Draft d;
  {
    QJsonObject doc = base();
    // An entry that is not a number is read as 0 without an issue, unlike a fifth entry, which is
    // an error.
    doc["shader"] = QJsonObject{{"asset", "plain.metal"}, {"p", QJsonArray{"x"}}};
    doc["tint"] = "#FF8000";
    const auto p = parse(doc, d.resolve());
    ASSERT_TRUE(p.item) << p.dump().toStdString();
    EXPECT_TRUE(p.report->issues.empty()) << p.dump().toStdString();
    EXPECT_EQ(p.item->p, (std::array<float, 4>{0, 0, 0, 0}));
    EXPECT_EQ(p.item->lens.tint, 0xFF8000u);
  }
  {
    QJsonObject doc = base("points.metal");
    // The same shader without this key gets a warning about tracking only the face. Saying so
    // outright silences it, while the points feature and the wish for a face stay.
    doc["track"] = QJsonArray{"face"};
    const auto p = parse(doc, d.resolve());
    ASSERT_TRUE(p.item);
    EXPECT_TRUE(p.report->issues.empty()) << p.dump().toStdString();
    EXPECT_TRUE(p.item->features().count(QStringLiteral("points")));
    EXPECT_TRUE(p.item->wants().face);
  }
  {
    QJsonObject doc = base("blur2.metal");
    // A bare number and an object may be mixed. The number is a size alone; the object can also
    // set the two flags.
    doc["blur"] = QJsonArray{0.004, QJsonObject{{"size", 0.03}, {"lens", true}, {"background", true}}};
    const auto p = parse(doc, d.resolve());
    ASSERT_TRUE(p.item) << p.dump().toStdString();
    ASSERT_EQ(p.item->blurs.size(), 2u);
    EXPECT_EQ(p.item->blurs[1], (KitLensItem::Blur{0.03, true, true}));
  }
  {
    QJsonObject doc = base();
    doc["track"] = QJsonArray{"tail"};
    const auto p = parse(doc, d.resolve());
    EXPECT_FALSE(p.item);
    bool atTrack = false;
    // Only the start of the path is compared, so the issue may point at the list or at an entry in
    // it.
    for (const auto& i : p.report->issues) atTrack |= i.path.startsWith(QStringLiteral("track"));
    EXPECT_TRUE(atTrack) << p.dump().toStdString();
  }
  {
    QJsonObject doc = base("bad.metal");
    const auto p = parse(doc, d.resolve());
    EXPECT_FALSE(p.item);
    ASSERT_FALSE(p.report->issues.empty());
    // The reader puts the file name in front of the compiler's own text and ends with the full
    // head, so both ends of the message are checked and the middle is left open.
    EXPECT_TRUE(p.report->issues[0].message.startsWith(QStringLiteral("\"bad.metal\" is not a lens shader:\n- ")));
    EXPECT_TRUE(p.report->issues[0].message.endsWith(QStringLiteral("It must define: ") + kHead));
  }
  {
    const auto p = parse(QJsonObject(), d.resolve());
    EXPECT_FALSE(p.item);
    // The value 3 is no object, so there is no key to point at and the issue's path is empty.
    Parsed notObject;
    EXPECT_FALSE(KitLensItem::parse(QJsonValue(3), QString(), d.resolve(), notObject.report));
    EXPECT_TRUE(notObject.has(KitIssue::Level::error, QString(), QStringLiteral("the lens must be a JSON object")));
  }
}

}  // namespace
}  // namespace pellavo
