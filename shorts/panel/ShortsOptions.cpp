// The header's options menu: content type, the four switches of a run and
// the speech recogniser that transcribes the recording.

#include "shorts/panel/ShortsHeader.h"
#include "shorts/panel/ShortsPanel.h"
#include "support/Localized.h"

#include <QActionGroup>
#include <QMenu>

namespace pellavo::shorts {

// Builds the menu once and leaves the check marks to refreshOptions, which finds the actions by
// object name; a name changed here must change there too. The handlers hang on triggered, which a
// user's choice sends and setChecked does not, so refreshing the marks never writes back to the
// models.
void ShortsHeader::buildOptions() {
  ShortsCenter& c = panel_.center();
  WhisperModel& whisper = panel_.whisper();
  optionsMenu_ = new QMenu(this);
  optionsMenu_->setObjectName(QStringLiteral("optionsMenu"));

  QMenu* genres = optionsMenu_->addMenu(localized("Tür"));
  genres->setObjectName(QStringLiteral("genreMenu"));
  // An action group is exclusive by default, so choosing one genre unchecks the one before.
  auto* genreGroup = new QActionGroup(genres);
  for (ShortGenre g : allShortGenres()) {
    QAction* a = genres->addAction(title(g));
    a->setCheckable(true);
    // refreshOptions compares this string with the centre's genre to place the check mark.
    a->setData(toString(g));
    a->setObjectName(QStringLiteral("genre.") + toString(g));
    genreGroup->addAction(a);
    connect(a, &QAction::triggered, this, [&c, g] { c.setGenre(g); });
  }
  optionsMenu_->addSeparator();

  struct Switch {
    const char* name;
    QString text;
    std::function<void(bool)> set;
  };
  const Switch switches[] = {
      {"openingTitle", localized("Açılış başlığı"), [&c](bool on) { c.setOpeningTitle(on); }},
      {"coldOpen", localized("Çarpıcı açılış"), [&c](bool on) { c.setColdOpen(on); }},
      {"punchIn", localized("Kesmelerde yakınlaştır"), [&c](bool on) { c.setPunchIn(on); }},
      {"cutSilences", localized("Sessizlikleri kes"),
       [&c](bool on) {
         // This switch writes a plain field, so it has to announce the change itself; the panel
         // reloads the preview on that signal.
         c.cutSilences = on;
         emit c.changed();
       }},
  };
  for (const Switch& s : switches) {
    QAction* a = optionsMenu_->addAction(s.text);
    a->setObjectName(QString::fromLatin1(s.name));
    a->setCheckable(true);
    // The connection keeps its own copy of the function, so the local table may go when this
    // method returns.
    connect(a, &QAction::triggered, this, s.set);
  }

  optionsMenu_->addSection(localized("Konuşmayı yazıya dökme"));
  auto* engines = new QActionGroup(optionsMenu_);
  QAction* apple = optionsMenu_->addAction(localized("Yerleşik konuşma tanıma (hızlı)"));
  apple->setObjectName(QStringLiteral("transcribe.apple"));
  // The text is left empty because its wording depends on whether the model is ready;
  // refreshOptions fills it in.
  QAction* whisperOn = optionsMenu_->addAction(QString());
  whisperOn->setObjectName(QStringLiteral("transcribe.whisper"));
  for (QAction* a : {apple, whisperOn}) {
    a->setCheckable(true);
    engines->addAction(a);
  }
  connect(apple, &QAction::triggered, this, [&whisper] { whisper.setEnabled(false); });
  connect(whisperOn, &QAction::triggered, this, [&whisper] {
    whisper.setEnabled(true);
    // The set-up starts at once; a run already under way is left to go on.
    if (whisper.state().phase != WhisperModel::Phase::ready) whisper.prepare();
  });
  QAction* remove = optionsMenu_->addAction(localized("Whisper modelini sil (%@)", whisper.sizeText()));
  remove->setObjectName(QStringLiteral("transcribe.delete"));
  connect(remove, &QAction::triggered, this, [&whisper] { whisper.remove(); });
  refreshOptions();
}

// Brings marks, texts and visibility in line with the models, and does nothing before the menu is
// built. The search for actions is recursive, so it reaches the genre submenu too; separators and
// submenu titles match no name and pass through untouched.
void ShortsHeader::refreshOptions() {
  if (!optionsMenu_) return;
  const ShortsCenter& c = panel_.center();
  const WhisperModel& whisper = panel_.whisper();
  const bool ready = whisper.state().phase == WhisperModel::Phase::ready;
  for (QAction* a : optionsMenu_->findChildren<QAction*>()) {
    const QString name = a->objectName();
    if (name.startsWith(QLatin1String("genre."))) a->setChecked(a->data().toString() == toString(c.genre()));
    else if (name == QLatin1String("openingTitle")) a->setChecked(c.openingTitle());
    else if (name == QLatin1String("coldOpen")) a->setChecked(c.coldOpen());
    else if (name == QLatin1String("punchIn")) a->setChecked(c.punchIn());
    else if (name == QLatin1String("cutSilences")) a->setChecked(c.cutSilences);
    else if (name == QLatin1String("transcribe.apple")) a->setChecked(!whisper.enabled());
    else if (name == QLatin1String("transcribe.whisper")) {
      a->setChecked(whisper.enabled());
      a->setText(ready ? localized("Whisper (daha doğru)") : localized("Whisper (daha doğru, %@ indirilir)", whisper.sizeText()));
    } else if (name == QLatin1String("transcribe.delete")) {
      // Deleting is offered just while there is a finished model to delete.
      a->setVisible(ready);
    }
  }
}

}  // namespace pellavo::shorts
