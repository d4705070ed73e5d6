#pragma once
// The live-caption controller: the caption settings, when to listen, which
// sound to listen to (a mixer channel or the live guests' voices, through the
// ring), the recognition passes and their retries, the translation task, and
// the state the inspector, the editor and the remote show. Main thread only,
// except the ring.

#include "support/UnsetNames.h"
#include "speech/captions/CaptionRing.h"
#include "speech/captions/CaptionSound.h"
#include "speech/captions/CaptionTasks.h"
#include "speech/captions/Translator.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace pellavo {

class CaptionFeeder;

class AudioChannel;
class AudioInput;
class CaptionFeed;
class MixState;
class SpeechRecognizer;
class WhisperModel;
class WhisperRecognizer;

struct CaptionLanguage {
  QString id;
  QString title;
  bool operator==(const CaptionLanguage&) const = default;
};

class Captions : public QObject {
  Q_OBJECT
 public:
  struct State {
    struct Off {
      bool operator==(const Off&) const = default;
    };
    struct Preparing {
      bool operator==(const Preparing&) const = default;
    };
    struct Downloading {
      double fraction = 0;
      bool operator==(const Downloading&) const = default;
    };
    struct Listening {
      bool operator==(const Listening&) const = default;
    };
    struct Failed {
      QString text;
      bool operator==(const Failed&) const = default;
    };
    std::variant<Off, Preparing, Downloading, Listening, Failed> v;
    bool operator==(const State&) const = default;
    template <class T>
    bool is() const { return std::holds_alternative<T>(v); }
    // "off", "preparing", "downloading(0.42)", "listening", "failed(\"…\")".
    QString describe() const;
  };
  struct TranslationState {
    struct Off {
      bool operator==(const Off&) const = default;
    };
    struct Preparing {
      bool operator==(const Preparing&) const = default;
    };
    struct Ready {
      // Why the latest chunk could not be translated; empty once one is again.
      QString problem;
      bool operator==(const Ready&) const = default;
    };
    struct Unavailable {
      QString text;
      bool operator==(const Unavailable&) const = default;
    };
    std::variant<Off, Preparing, Ready, Unavailable> v;
    bool operator==(const TranslationState&) const = default;
    template <class T>
    bool is() const { return std::holds_alternative<T>(v); }
  };
  // Why a pass ended; `retry` is the wait its own cause asks for.
  struct Failure {
    QString text;
    std::optional<double> retry;
    bool cancelled = false;
  };

  // What the controller reaches outside speech/: each one unset does nothing
  // (no channels, no guests, nobody hearing voice phrases).
  struct Services {
    std::function<QList<AudioChannel*>()> channels;  // mixer order, system sound included
    std::function<MixState*()> mix;
    std::function<int()> liveGuests;  // how many guests are on the stage
    std::function<bool()> captionNames;
    std::function<int()> speakerSlot;
    std::function<std::optional<QString>(int slot)> speakerName;
    std::function<void(const QString&)> hearVoice;
    std::function<void()> liveValues;
    // The recogniser of every language; none: the system's where it has a
    // model (US English), else Whisper over the speech model.
    const SpeechRecognizer* recognizer = nullptr;
    // None: Whisper into English from the sound where the speech model is
    // the recogniser, else Apertium's installed pairs.
    std::shared_ptr<Translator> translator;
    CaptionScheduler after;                        // none: Qt timers
    // The members still empty, for the start-up wiring check.
    QStringList unset() const {
      return unsetNames({{"channels", bool(channels)},
                         {"mix", bool(mix)},
                         {"liveGuests", bool(liveGuests)},
                         {"captionNames", bool(captionNames)},
                         {"speakerSlot", bool(speakerSlot)},
                         {"speakerName", bool(speakerName)},
                         {"hearVoice", bool(hearVoice)},
                         {"liveValues", bool(liveValues)}});
    }
  };

  // A controller over `feed` reading the settings dictionary now; Whisper
  // hears through `speechModel` where the system has no model of the language.
  Captions(CaptionFeed& feed, WhisperModel& speechModel, QObject* parent = nullptr);
  Captions(CaptionFeed& feed, WhisperModel& speechModel, Services links, QObject* parent = nullptr);
  // The speech model it listens with, which the studio's shorts and silence cutter share.
  WhisperModel& speechModel() const;
  ~Captions() override;

  Services& services() { return links_; }
  CaptionFeed& feed() { return feed_; }

  // "Detect" first, then the languages a user names.
  static const QList<CaptionLanguage>& spokenLanguages();
  // The id of the entry that lets the model tell the language.
  static QString detectLanguage();
  // A listed language, or another one a locale names.
  static bool knownLanguage(const QString& id);
  // The spoken languages that can be heard now, in list order.
  QList<CaptionLanguage> heardLanguages() const;
  // The spoken languages that can be heard once the speech model is downloaded.
  QList<CaptionLanguage> downloadableLanguages() const;
  // The system's recogniser hears `language` only until Whisper's model is
  // here: the inspector offers the model beside it.
  bool standIn(const QString& language) const;
  // Why the stand-in hears: the fetch failed (its cause), or the user has not
  // switched the speech model on (what it would bring).
  QString standInReason() const;
  // The model a download brings and what it takes on disk once prepared:
  // "whisper-base, 680 MB on disk".
  QString downloadLine() const;
  // The live model is downloaded and prepared.
  bool whisperReady() const;
  // The live model and why it is the one: "whisper-base · fits this computer".
  QString liveModelReason() const;
  // With "Detect": the language the model told it heard (two letters), empty before it did.
  QString heardLanguage() const { return heardLanguage_; }
  void setHeardLanguage(const QString& code);
  // The spoken language's title as the menu shows it: "Detect · Turkish heard" once heard.
  QString languageTitle(const CaptionLanguage& language) const;
  // The language captions listen in when the user chose none: the interface
  // language (`appLanguage`, two letters), else US English; its model is
  // offered when it cannot be heard yet.
  static QString defaultLanguage(const QString& appLanguage);
  // Whether the user chose the language (only then is it stored).
  bool languageChosen() const { return languageChosen_; }
  // Starts the speech model's download for the downloadable languages; its
  // size for the user ("75 MB"), and whether it is under way.
  void downloadSpeechModel();
  QString speechModelSize() const;
  // What it takes on disk once prepared, where known ("712 MB on disk"), else the download's size.
  QString speechModelDisk() const;
  // The same figure alone, for the download button ("712 MB").
  QString speechModelDiskSize() const;
  bool speechModelRunning() const;
  // A translation target's name for the user ("İngilizce"), by its two-letter code.
  static QString targetTitle(const QString& code);

  // --- Settings (each assignment saves and reacts, see the .cpp).
  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  std::optional<QString> sourceID() const { return sourceID_; }
  void setSourceID(std::optional<QString> id);
  QString language() const { return language_; }
  void setLanguage(const QString& id);
  QString translateTo() const { return translateTo_; }
  void setTranslateTo(const QString& code);
  void saveSettings();

  // --- Observed state.
  State state() const { return state_; }
  TranslationState translation() const { return translation_; }
  QMap<QString, QString> targetStatus() const { return targetStatus_; }
  // The package to install for each target that is only supported.
  QMap<QString, QString> targetPackages() const { return targetPackages_; }
  // Why a target the translator knows is not offered here; empty when it simply has no translation.
  QMap<QString, QString> targetReasons() const { return targetReasons_; }
  std::optional<QString> sourceName() const { return sourceName_; }
  bool hasLayers() const { return hasLayers_; }
  bool triggerListening() const { return triggerListening_; }

  void setHasLayers(bool on);
  void setTriggerListening(bool on);
  void reconcile();
  bool wantsListening() const { return (enabled_ && hasLayers_) || triggerListening_; }
  bool listeningTaskExists() const { return static_cast<bool>(listenCancel_); }

  // --- Sources.
  QList<AudioChannel*> captionChannels() const;
  AudioChannel* pickChannel() const;
  std::optional<Failure> attachSource();
  void guestsChanged();
  QString speakerLabel(const QString& text, bool final);

  // --- Recognition.
  void startListening();
  void stopListening();
  void detach(int64_t token);
  int64_t sessionToken() const { return sessionToken_; }
  // Handles one recognition result as the result reader does; `times`
  // are its words' times in the sound of the pass.
  void takeResult(const QString& text, bool final, double from, double to, const CaptionWordTimes& times = {});
  struct Taken {
    QString text;
    bool final = false;
    double from = 0, to = 0;
    CaptionWordTimes times;
  };
  // The results of one hand-over, shown together.
  void takeResults(const std::vector<Taken>& results);

  // --- Translation.
  void refreshTranslation();
  void resetTranslation();
  QCoro::Task<> refreshTargetStatus();

  CaptionRing& ring() { return ring_; }
  bool labInput = false;  // the caption lab feeds the ring itself
  // Set before listening: Whisper decodes on the thread that reads the ring,
  // each read before the next, so that where its windows fall follows the
  // sound alone and not how busy the machine is; for sound written ahead of
  // the reads (labInput), never a live microphone, which it would fall behind.
  bool decodeAsRead = false;
  // The recogniser's reads of the ring and how far its results are out
  // (CaptionFeeder); 0 while nothing listens.
  int64_t ringReads() const;
  int64_t heardThrough() const;

 signals:
  void changed();
  // speechModelSize() may say something new (the model's listing was read, a download reported its size).
  void speechModelSizeChanged();

 private:
  friend struct CaptionsRun;
  friend struct CaptionsTranslateRun;
  void setState(State s);
  void setTranslation(TranslationState t);
  void setSourceName(std::optional<QString> name);
  void hookInput(const std::shared_ptr<AudioInput>& input);
  void setVoices(bool on);
  void publishSoon();
  // Who hears `language`, and whether that waits for the speech model.
  const SpeechRecognizer& recognizer(const QString& language) const;
  bool needsSpeechModel(const QString& language) const;
  // Whisper is to be fetched when missing: the user has not said no and it can be had.
  bool whisperWanted() const;
  const std::shared_ptr<WhisperRecognizer>& whisper() const;
  Translator& translator();

  CaptionFeed& feed_;
  WhisperModel& speechModel_;
  Services links_;
  bool enabled_ = true;
  std::optional<QString> sourceID_;
  QString language_;
  bool languageChosen_ = false;
  QString heardLanguage_;
  bool listeningStandIn_ = false;  // the current pass hears through the system's recogniser
  QString translateTo_;
  TranslationState translation_;
  QMap<QString, QString> targetStatus_;
  QMap<QString, QString> targetPackages_;
  QMap<QString, QString> targetReasons_;
  State state_;
  std::optional<QString> sourceName_;
  bool hasLayers_ = false;
  bool triggerListening_ = false;
  CaptionCancelRef listenCancel_;
  CaptionCancelRef translateCancel_;
  std::shared_ptr<AudioInput> listened_;
  CaptionRing ring_;
  // The pass's feeder lives here, not in the pass: it reads ring_, so it must
  // be joined before the ring goes, and a pass resumes only after its owner
  // may already be gone.
  // Before the feeder: the feeder's session reads its recogniser.
  // Shared with the translator, whose last chunk may outlive the controller.
  mutable std::shared_ptr<WhisperRecognizer> whisper_;
  std::shared_ptr<CaptionSound> sound_ = std::make_shared<CaptionSound>();
  std::unique_ptr<CaptionFeeder> feeder_;
  int64_t feederToken_ = 0;
  double lastPublish_ = 0;
  int64_t sessionToken_ = 0;
  bool voices_ = false;
  std::optional<int> utterance_;
  std::optional<QString> lastName_;
};

}  // namespace pellavo
