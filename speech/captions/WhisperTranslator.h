#pragma once
// Any spoken language into English with Whisper's translate task, run on the
// sound of each chunk rather than on its recognised words, so that what the
// recogniser misheard is not carried into the translation. And the choice
// between translators: the first that can translate a pair now does, and a
// chunk without sound goes to one that reads words.

#include "speech/captions/Translator.h"

#include <QThreadPool>

#include <functional>
#include <memory>
#include <vector>

namespace pellavo {

class WhisperRecognizer;

class WhisperTranslator final : public Translator {
 public:
  struct Config {
    // The captions' recogniser: its model, loaded once for both.
    std::shared_ptr<const WhisperRecognizer> whisper;
    std::shared_ptr<const CaptionSound> sound;
    // Word times are estimates; a little sound either side keeps a chunk's
    // first and last words whole.
    double margin = 0.2;
    // The hub name of the captions' model ("openai/whisper-base"); none:
    // not asked, the model is taken to translate.
    std::function<QString()> model;
  };

  explicit WhisperTranslator(Config config);
  ~WhisperTranslator() override;

  // Into English from any other language: installed once the model is
  // ready, to be downloaded before; unsupported, with the reason, while the
  // captions' model is one that does not translate well.
  Status status(const QString& from, const QString& to) const override;
  QStringList targets(const QString& from) const override;
  QString reason(const QString& from, const QString& to) const override;
  // Whether a model (by its hub name) translates well enough to be put on
  // air: small and larger multilingual models; not the tiny and base ones,
  // an English-only one, or a "turbo" one, which was taught no translation.
  static bool translatesWell(const QString& model);
  QCoro::Task<Result<QString>> translate(QString from, QString to, QString text, CaptionSpan spoken) override;
  bool hearsSound() const override { return true; }

 private:
  Config config_;
  // One chunk at a time, off the main thread.
  QThreadPool pool_;
};

class TranslatorChoice final : public Translator {
 public:
  explicit TranslatorChoice(std::vector<std::shared_ptr<Translator>> translators);

  // Installed when one of them has the pair installed, else supported when one has it supported.
  Status status(const QString& from, const QString& to) const override;
  QString package(const QString& from, const QString& to) const override;
  // Every translator's targets, in their order; the first reason given.
  QStringList targets(const QString& from) const override;
  QString reason(const QString& from, const QString& to) const override;
  QCoro::Task<> refresh() override;
  // A chunk without sound that only a listening translator could take stays
  // untranslated (an empty text), which is no failure: it has nothing to hear.
  QCoro::Task<Result<QString>> translate(QString from, QString to, QString text, CaptionSpan spoken) override;

 private:
  std::vector<std::shared_ptr<Translator>> translators_;
};

}  // namespace pellavo
