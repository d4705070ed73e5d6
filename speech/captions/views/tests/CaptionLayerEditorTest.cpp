#include "platform/StudioTasks.h"
#include "platform/gfx/WindowPng.h"
#include "speech/captions/CaptionDemo.h"
#include "speech/captions/CaptionFeed.h"
#include "speech/captions/testing/CaptionFakes.h"
#include "speech/captions/views/CaptionLayerEditor.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SegmentedPicker.h"
#include "studio/widgets/StudioSlider.h"
#include "support/Defaults.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

#include "support/Localized.h"

#include "speech/captions/testing/CaptionSpeech.h"
#include "speech/whisper/WhisperModel.h"
#include "speech/whisper/testing/HubStandIn.h"
#include "speech/whisper/testing/TestModel.h"
#include "test/support/FinishTask.h"
#include "test/support/WaitUntil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

using namespace Qt::StringLiterals;

namespace pellavo {
namespace {

using test::FakeScheduler;
using D = CaptionStatusLine::Dot;

// Captions that listen with Whisper measure the live model first, on a thread
// of their own that holds the studio's quit: the studio waits for it before
// its process-wide objects go. A test binary has no quit, so it waits here,
// or that thread decodes on into an exit that destroys what it reads.
class StudioTasksEnd : public ::testing::Environment {
 public:
  void TearDown() override { EXPECT_TRUE(StudioTasks::shared().quit(test::kTestLimitMs / 1000.0)); }
};
[[maybe_unused]] ::testing::Environment* const studioTasksEnd = ::testing::AddGlobalTestEnvironment(new StudioTasksEnd);

// The menu holds the translators' targets and no others: installed ones by
// name, ones to install with the package, ones not offered here with the
// reason and not choosable; a chosen target nobody knows stays in sight.
TEST(CaptionInspectorTest, TranslationMenuHoldsTheTranslatorsTargets) {
  const QMap<QString, QString> status = {{u"de"_s, u"supported"_s}, {u"fr"_s, u"installed"_s}, {u"ca"_s, u"installed"_s},
                                         {u"en"_s, u"unsupported"_s}, {u"tr"_s, u"installed"_s}, {u"ja"_s, u"unsupported"_s}};
  const QMap<QString, QString> packages = {{u"de"_s, u"apertium-tr-de"_s}};
  const QString why = localized("%@ iyi çeviremez; whisper-small ya da büyüğü gerekir", u"whisper-base"_s);
  const QMap<QString, QString> reasons = {{u"en"_s, why}};
  struct Shown {
    QString title;
    bool offered;
    bool operator==(const Shown&) const = default;
  };
  struct Row {
    QString spoken, chosen;
    std::map<QString, Shown> entries;
  };
  const std::map<QString, Shown> turkish = {
      {u"de"_s, {localized("%@ (kurulmalı: %@)", localized("Almanca"), u"apertium-tr-de"_s), true}},
      {u"fr"_s, {localized("Fransızca"), true}},
      {u"ca"_s, {localized("Katalanca"), true}},
      {u"en"_s, {localized("İngilizce") + u" · "_s + why, false}}};
  std::map<QString, Shown> withJapanese = turkish;
  withJapanese[u"ja"_s] = {localized("%@ (çevrilemez)", localized("Japonca")), false};
  const Row rows[] = {{u"tr_TR"_s, QString(), turkish}, {u"tr_TR"_s, u"ja"_s, withJapanese}, {u"tr_TR"_s, u"fr"_s, turkish}};
  for (const Row& r : rows) {
    SCOPED_TRACE((r.spoken + u' ' + r.chosen).toStdString());
    const auto menu = translationMenu(r.spoken, r.chosen, status, packages, reasons);
    ASSERT_FALSE(menu.empty());
    EXPECT_TRUE(menu[0].code.isEmpty());
    EXPECT_EQ(menu[0].title, localized("Kapalı"));
    std::map<QString, Shown> entries;
    for (size_t i = 1; i < menu.size(); ++i) entries[menu[i].code] = {menu[i].title, menu[i].offered};
    EXPECT_EQ(entries, r.entries);
    if (r.chosen == u"ja"_s) EXPECT_EQ(menu.back().code, u"ja"_s);
  }
  // Without any target the menu is the one entry that switches translation off.
  EXPECT_EQ(translationMenu(u"en_US"_s, QString(), {}).size(), 1u);
}

TEST(CaptionInspectorTest, StatusLines) {
  using S = Captions::State;
  struct Row {
    S state;
    bool enabled;
    std::optional<QString> source;
    QString text;
    D dot;
    bool warning;
    QString fetched = {};
  };
  const std::vector<Row> rows = {
      {S{S::Downloading{0.426}}, true, {}, localized("Konuşma modeli iniyor · %%%lld (bir kez)", int64_t(42)), D::ink, false},
      {S{S::Downloading{1.0}}, true, {}, localized("Konuşma modeli iniyor · %%%lld (bir kez)", int64_t(100)), D::ink, false},
      {S{S::Downloading{0.5}}, true, {}, localized("Konuşma modeli iniyor: %@ · %%%lld (bir kez)", u"whisper-base, 712 MB"_s, int64_t(50)), D::ink, false, u"whisper-base, 712 MB"_s},
      {S{S::Failed{localized("Bu dil için konuşma modeli yok")}}, true, {}, localized("Bu dil için konuşma modeli yok"), D::warning, true},
      {S{S::Off{}}, true, {}, localized("Bekliyor"), D::muted, false},
      {S{S::Off{}}, false, {}, localized("Kapalı"), D::muted, false},
      {S{S::Preparing{}}, true, {}, localized("Hazırlanıyor…"), D::ink, false},
      {S{S::Listening{}}, true, u"USB Mikrofon"_s, localized("Dinliyor · %@", u"USB Mikrofon"_s), D::green, false},
      {S{S::Listening{}}, true, {}, localized("Dinliyor · %@", localized("mikrofon")), D::green, false},
  };
  for (const Row& r : rows) {
    const CaptionStatusLine line = captionStatusLine(r.state, r.enabled, r.source, r.fetched);
    EXPECT_EQ(line.text, r.text);
    EXPECT_EQ(line.dot, r.dot) << r.text.toStdString();
    EXPECT_EQ(line.warning, r.warning) << r.text.toStdString();
    EXPECT_EQ(line.progress.has_value(), r.state.is<S::Downloading>());
  }
  using T = Captions::TranslationState;
  EXPECT_EQ(translationStatusLine(T{T::Off{}}).text, localized("Altyazı açılınca başlar"));
  EXPECT_EQ(translationStatusLine(T{T::Preparing{}}).text, localized("Çeviri modeli yükleniyor…"));
  EXPECT_EQ(translationStatusLine(T{T::Ready{}}).dot, D::green);
  EXPECT_TRUE(translationStatusLine(T{T::Unavailable{u"yok"_s}}).warning);
  const CaptionStatusLine failing = translationStatusLine(T{T::Ready{u"Çeviri yapılamadı"_s}});
  EXPECT_EQ(failing.text, u"Çeviri yapılamadı"_s);
  EXPECT_TRUE(failing.warning);
  EXPECT_EQ(failing.dot, D::warning);
}

// A pair that is installed and a translation that always fails.
class FailingTranslator final : public Translator {
 public:
  Status status(const QString&, const QString&) const override { return Status::installed; }
  QCoro::Task<Result<QString>> translate(QString, QString, QString, CaptionSpan) override {
    co_return translationFailure(u"no answer"_s);
  }
};

class CaptionEditorTest : public ::testing::Test {
 protected:
  CaptionEditorTest() {
    // The pictures in the language the snapshot run asks for, before any
    // language title is looked up.
    if (qEnvironmentVariableIsSet("PELLAVO_SNAPSHOT_LANGUAGE"))
      forTesting::setRunningLanguage(qEnvironmentVariable("PELLAVO_SNAPSHOT_LANGUAGE"));
    Defaults::shared().remove(u"captions"_s);
    channels.push_back(test::fakeChannel(u"mic"_s, u"USB Mikrofon"_s, true, true));
    auto system = test::fakeChannel(u"sys"_s, u"Sistem Sesi"_s, true, true);
    system->isSystem = true;
    channels.push_back(std::move(system));
    remake(false);
    demo.after = scheduler.get();
  }
  // The controller over the stand-in recogniser, or over this system's
  // recognisers with a speech model that is not downloaded (or, given its
  // folder, one that is ready).
  void remake(bool speechModel, const QString& readyFolder = {}, const QString& variant = u"openai/whisper-tiny"_s,
              std::shared_ptr<Translator> translator = {}, const HubAccess& hub = {}) {
    Captions::Services links;
    links.translator = std::move(translator);
    links.channels = [this] {
      QList<AudioChannel*> out;
      for (auto& ch : channels) out << ch.get();
      return out;
    };
    links.after = scheduler.get();
    if (speechModel) {
      if (!readyFolder.isEmpty()) test::markWhisperReady(readyFolder, Defaults::shared(), modelDir.path(), variant);
      WhisperModel::Options o;
      o.engine = std::make_shared<OnnxWhisperEngine>(hub);
      o.supportFolder = modelDir.path();
      o.defaults = &Defaults::shared();
      model = std::make_unique<WhisperModel>(std::move(o));
    } else {
      links.recognizer = &recognizer;
    }
    captions.reset();
    captions = std::make_unique<Captions>(feed, speechModel ? *model : studioModel, std::move(links));
  }
  ~CaptionEditorTest() override {
    captions.reset();
    FakeScheduler::settle();
  }
  CaptionLayerEditor* make(QWidget* parent) {
    return new CaptionLayerEditor({[this] { return box; }, [this](const CaptionBox& b) { box = b; }}, *captions, demo,
                                  nullptr, parent);
  }

  FakeScheduler scheduler;
  test::FakeRecognizer recognizer;
  CaptionFeed feed;
  CaptionDemo demo{feed};
  std::vector<std::unique_ptr<AudioChannel>> channels;
  QTemporaryDir modelDir;
  WhisperModel studioModel{WhisperModel::studioOptions(Defaults::shared())};  // the stand-in recogniser's controller's, as the studio makes its one
  std::unique_ptr<WhisperModel> model;
  std::unique_ptr<Captions> captions;
  CaptionBox box;
};

TEST_F(CaptionEditorTest, SectionsFollowTheLookAndValuesRead) {
  QWidget window;
  auto* editor = make(&window);
  window.resize(300, 1000);
  window.show();
  QApplication::processEvents();
  EXPECT_TRUE(demo.running());
  auto sliders = editor->findChildren<StudioSlider*>();
  ASSERT_EQ(sliders.size(), 2);
  struct Row {
    CaptionBox::Look look;
    bool background, accent;
  };
  for (const Row& r : {Row{CaptionBox::Look::box, true, false}, Row{CaptionBox::Look::clean, false, false},
                       Row{CaptionBox::Look::highlight, false, true}}) {
    box.look = r.look;
    editor->refresh();
    EXPECT_EQ(sliders[1]->isVisibleTo(editor), r.background);
    int swatchesShown = 0;
    for (QWidget* w : editor->findChildren<QWidget*>())
      if (w->size() == QSize(24, 24) && w->isVisibleTo(editor)) ++swatchesShown;
    EXPECT_EQ(swatchesShown, r.accent ? 5 : 0);
  }
  // The microphone menu: automatic and the channels that are not the system sound.
  auto combos = editor->findChildren<QComboBox*>();
  ASSERT_EQ(combos.size(), 3);
  EXPECT_EQ(combos[0]->count(), 2);
  EXPECT_EQ(combos[0]->itemText(1), u"USB Mikrofon"_s);
  combos[0]->activated(1);
  EXPECT_EQ(captions->sourceID(), u"mic"_s);
  combos[0]->activated(0);
  EXPECT_FALSE(captions->sourceID());
  // The spoken language: "Detect" first, then the languages; a pick is the user's choice.
  ASSERT_EQ(combos[1]->count(), Captions::spokenLanguages().size());
  EXPECT_EQ(combos[1]->itemData(0).toString(), Captions::detectLanguage());
  EXPECT_EQ(combos[1]->itemText(0), localized("Algıla"));
  combos[1]->activated(combos[1]->findData(u"tr_TR"_s));
  EXPECT_EQ(captions->language(), u"tr_TR"_s);
  EXPECT_TRUE(captions->languageChosen());
  editor->refresh();
  EXPECT_EQ(combos[1]->currentData().toString(), u"tr_TR"_s);
  // A hold that is not offered selects nothing and is left as it is.
  box.hold = 4;
  editor->refresh();
  EXPECT_EQ(box.hold, 4);
  window.hide();
  EXPECT_FALSE(demo.running());
}

// The scene editor's inspector column may be dragged down to 270 points and
// does not scroll sideways: every control must fit, whichever language is spoken.
TEST_F(CaptionEditorTest, EveryControlFitsTheNarrowestInspectorColumn) {
  captions->setHasLayers(true);
  FakeScheduler::settle();
  for (const QString& language : {u"en_US"_s, u"tr_TR"_s}) {
    captions->setLanguage(language);
    FakeScheduler::settle();
    QScrollArea column;
    column.setWidgetResizable(true);
    column.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column.setFrameShape(QFrame::NoFrame);
    CaptionLayerEditor* editor = make(nullptr);
    column.setWidget(editor);
    column.resize(270, 900);
    column.show();
    QApplication::processEvents();
    const int room = column.viewport()->width();
    EXPECT_LE(editor->width(), room) << language.toStdString();
    for (QWidget* w : editor->findChildren<QWidget*>()) {
      if (!w->isVisibleTo(editor) || w->width() == 0) continue;
      const int right = w->mapTo(editor, QPoint(w->width(), 0)).x();
      EXPECT_LE(right, room) << language.toStdString() << ": " << w->metaObject()->className() << " "
                             << w->objectName().toStdString() << " ends at " << right;
    }
  }
  captions->setHasLayers(false);
}

TEST_F(CaptionEditorTest, Pictures) {
  // Run alone, the pictures come in the language asked for: the language lists are made once a process.
  if (const QString language = qEnvironmentVariable("PELLAVO_SNAPSHOT_LANGUAGE"); !language.isEmpty())
    forTesting::setRunningLanguage(language);
  const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                     : QDir::currentPath();
  struct Shot {
    const char* name;
    QString language;
    QString target;
    bool speechModel = false;  // Turkish heard once the speech model is downloaded
    bool ready = false;        // the model is there: Turkish heard, English by Whisper
    // The ready model's name: tiny's files stand for it; one that does not
    // translate well leaves English not offered, with the reason.
    QString variant = u"openai/whisper-small"_s;
    bool menu = false;     // the translation menu's list drawn open as well
    bool failing = false;  // every chunk's translation fails
    bool saidNo = false;   // on-device transcription switched off: the stand-in hears
    bool downloading = false;  // listening fetches the model, whose weights do not come
  };
  // The hub the download reaches: its weights stall, so the download is seen under way.
  hubtest::HubStandIn hub;
  hub.serve(u"openai/whisper-base"_s, hubtest::modelLikeFiles());
  hub.spoil(u"model.safetensors"_s, hubtest::Fault::stall, 100);
  HubAccess stalling;
  stalling.endpoint = hub.endpoint();
  QString why;
  const QString tiny = hubtest::tinyModel(&why);
  for (const Shot& shot :
       {Shot{"dinliyor", u"en_US"_s, QString()}, Shot{"hata", u"tr_TR"_s, QString()},
        Shot{"ceviri-yok", u"en_US"_s, u"de"_s}, Shot{"model-indirilecek", u"tr_TR"_s, QString(), true},
        Shot{"yedek-tanima", u"en_US"_s, QString(), true, false, u"openai/whisper-small"_s, false, false, true},
        Shot{"model-iniyor", u"en_US"_s, QString(), true, false, u"openai/whisper-small"_s, false, false, false, true},
        Shot{"ceviri-ingilizce", u"tr_TR"_s, u"en"_s, true, true},
        Shot{"ceviri-model-kucuk", u"tr_TR"_s, QString(), true, true, u"openai/whisper-base"_s, true},
        Shot{"ceviri-hedefleri", u"en_US"_s, QString(), false, false, {}, true},
        Shot{"ceviri-hatasi", u"tr_TR"_s, u"en"_s, false, false, {}, false, true}}) {
    if (shot.ready && tiny.isEmpty()) continue;  // whisper-tiny could not be fetched: no picture of it
    if (shot.speechModel) {
      remake(true, shot.ready ? tiny : QString(), shot.variant, {}, shot.downloading ? stalling : HubAccess{});
      model->setEnabled(!shot.saidNo);
    }
    if (shot.failing) remake(false, {}, {}, std::make_shared<FailingTranslator>());
    captions->setLanguage(shot.language);
    captions->setTranslateTo(shot.target);
    // Listening would start the download; the picture shows the offer, or the download under way.
    captions->setHasLayers(!shot.speechModel || shot.ready || shot.downloading);
    if (shot.downloading)
      ASSERT_TRUE(test::waitUntil([&] { return captions->state().is<Captions::State::Downloading>(); }))
          << captions->state().describe().toStdString();
    test::finish(captions->refreshTargetStatus());
    if (shot.ready && !shot.target.isEmpty())
      ASSERT_TRUE(test::waitUntil([&] { return captions->translation().is<Captions::TranslationState::Ready>(); }));
    FakeScheduler::settle();
    if (shot.failing) {
      // A chunk cut and its translation failed: the line says so.
      feed.update(u"bir"_s, true, false);
      scheduler.advance(0.2);
      ASSERT_EQ(captions->translation(),
                Captions::TranslationState{Captions::TranslationState::Ready{localized("Çeviri yapılamadı")}});
    }
    for (const Appearance a : {Appearance::dark, Appearance::light}) {
      QWidget window;
      setWindowAppearance(&window, a);
      window.setAutoFillBackground(true);
      QPalette palette = window.palette();
      palette.setColor(QPalette::Window, Palette::window.in(a));
      window.setPalette(palette);
      auto* layout = new QVBoxLayout(&window);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->addWidget(make(&window));
      window.setFixedWidth(300);
      window.show();
      window.resize(300, window.heightForWidth(300) > 0 ? window.heightForWidth(300) : window.sizeHint().height());
      QApplication::processEvents();
      const QString file = dir + u"/altyazi-denetci-%1-%2-%3.png"_s.arg(QLatin1String(shot.name), runningLanguage(),
                                                                          a == Appearance::dark ? u"koyu"_s : u"acik"_s);
      const auto written = gfx::writeWidgetPng(&window, file);
      ASSERT_TRUE(written.ok()) << written.failure().message.toStdString();
      if (!shot.menu) continue;
      // The spoken languages' list open, and the translation targets'.
      QComboBox* spoken = window.findChildren<QComboBox*>()[1];
      spoken->showPopup();
      QApplication::processEvents();
      const auto languages =
          gfx::writeWidgetPng(spoken->view()->window(), QString(file).replace(u".png"_s, u"-dil-menu.png"_s));
      spoken->hidePopup();
      ASSERT_TRUE(languages.ok()) << languages.failure().message.toStdString();
      QComboBox* targets = window.findChildren<QComboBox*>().back();
      targets->showPopup();
      QApplication::processEvents();
      const auto list = gfx::writeWidgetPng(targets->view()->window(), QString(file).replace(u".png"_s, u"-menu.png"_s));
      // An entry shown only to say why it cannot be chosen is greyed: its
      // words stand out from their row far less than a choosable entry's.
      const QImage rows = targets->view()->viewport()->grab().toImage();
      const double ratio = rows.devicePixelRatio();
      std::optional<int> leastOffered, mostGreyed;
      for (int row = 0; row < targets->count(); ++row) {
        if (targets->itemText(row).isEmpty()) continue;  // a separator
        const QRect r = targets->view()->visualRect(targets->model()->index(row, 0));
        const QRect px(int(r.left() * ratio), int(r.top() * ratio), int(r.width() * ratio), int(r.height() * ratio));
        const int ground = qGray(rows.pixel(px.left() + 1, px.center().y()));
        int ink = 0;
        for (int y = px.top(); y <= px.bottom() && y < rows.height(); ++y)
          for (int x = px.left(); x <= px.right() && x < rows.width(); ++x)
            ink = std::max(ink, std::abs(qGray(rows.pixel(x, y)) - ground));
        const bool offered = targets->model()->flags(targets->model()->index(row, 0)) & Qt::ItemIsEnabled;
        if (offered) leastOffered = std::min(leastOffered.value_or(ink), ink);
        else mostGreyed = std::max(mostGreyed.value_or(ink), ink);
      }
      if (leastOffered && mostGreyed) EXPECT_LT(*mostGreyed * 2, *leastOffered) << shot.name;
      targets->hidePopup();
      ASSERT_TRUE(list.ok()) << list.failure().message.toStdString();
    }
    captions->setHasLayers(false);
    // The stalled download ends here, before the hub it waits on.
    if (shot.downloading) {
      model->cancel();
      hub.releaseStalls();
    }
  }
}

}  // namespace
}  // namespace pellavo
