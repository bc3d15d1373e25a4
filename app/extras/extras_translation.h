#pragma once

#include "kit/extras/translate_text.h"
#include "kit/foundation/main_thread.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace orbly {

class SerialQueue;

// Why a run of the translator gave no text.
enum class TranslationError { programMissing, failedToStart, timedOut, crashed, exitStatus, noOutput };
// The case's name, as the log line writes it ("timedOut").
QString translationErrorName(TranslationError error);

// Apertium's language pairs: our language tags to its codes, and the pairs Debian 12 ships
// as packages.
namespace ApertiumPairs {

enum class Status { installed, supported, unsupported };

// The mode names that translate source → target, most specific first: two- and
// three-letter codes, a target's region as apertium's variant first ("spa-eng_US").
QStringList modeNames(const QString& source, const QString& target);
// The first of the mode names that is installed, if any.
std::optional<QString> installedMode(const QString& source, const QString& target, const QStringList& installed);
// Installed when a mode is, supported when a Debian 12 package holds the pair, unsupported
// otherwise, a language into itself included.
Status status(const QString& source, const QString& target, const QStringList& installed);
// The language of a tag ("en-US" → "en"), lower case.
QString language(const QString& tag);

}  // namespace ApertiumPairs

// The apertium program: whether it is there, its installed modes and one run.
class Apertium {
public:
    virtual ~Apertium() = default;
    virtual bool available() const = 0;
    // Mode names ("eng-spa"). Any thread.
    virtual QStringList installedModes() const = 0;
    // Blocks; off the main thread.
    virtual std::expected<QString, TranslationError> translate(const QString& mode, const QString& text) const = 0;
};

// `apertium -u <mode>` from PATH, the text on standard input, no shell.
class ApertiumProgram final : public Apertium {
public:
    static constexpr double timeoutSeconds = 30;

    // An empty program is looked up on PATH at each use; empty modes folders are
    // <prefix>/share/apertium/modes of the program found.
    explicit ApertiumProgram(QString program = {}, QStringList modeFolders = {}, double timeout = timeoutSeconds);

    bool available() const override;
    QStringList installedModes() const override;
    std::expected<QString, TranslationError> translate(const QString& mode, const QString& text) const override;

private:
    QString program() const;

    QString program_;
    QStringList modeFolders_;
    double timeout_;
};

// The language a text is written in.
class LanguageDetector {
public:
    virtual ~LanguageDetector() = default;
    // A language tag ("de"); nothing when it cannot tell. Any thread.
    virtual std::optional<QString> detect(const QString& text) const = 0;
};

// libexttextcat with the fingerprints of libexttextcat-data; loaded on first use.
class TextCatDetector final : public LanguageDetector {
public:
    explicit TextCatDetector(QString folder = QStringLiteral("/usr/share/libexttextcat/"));
    ~TextCatDetector() override;
    std::optional<QString> detect(const QString& text) const override;

    // "[de--utf8][nl--utf8]" → "de": the best candidate; nothing for "UNKNOWN" or "SHORT".
    static std::optional<QString> languageOfResult(QByteArrayView result);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// One translation request and its phase, shared by the translate command, the card and
// the card's runner. Work runs on a queue; every change lands on the main thread.
class ExtrasTranslationJob final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString phase READ phaseName NOTIFY phaseChanged)
    Q_PROPERTY(QString payload READ payload NOTIFY phaseChanged)
    Q_PROPERTY(QString detectedSource READ detectedSourceText NOTIFY detectedSourceChanged)
    Q_PROPERTY(int runToken READ runToken NOTIFY runTokenChanged)
public:
    enum class Phase { checking, needsDownload, translating, done, failed };

    struct Services {
        std::shared_ptr<const Apertium> apertium;
        std::shared_ptr<const LanguageDetector> detector;
        // Where checks and runs go; empty: a serial queue of its own.
        std::function<void(std::function<void()>)> background;
        // The failure line; empty: the extras log category.
        std::function<void(const QString&)> log;
    };

    ExtrasTranslationJob(QString text, QString target, TranslateText::Source source, Services services,
                         QObject* parent = nullptr);
    ~ExtrasTranslationJob() override;

    QUuid id() const { return id_; }
    const QString& text() const { return text_; }
    const QString& target() const { return target_; }
    TranslateText::Source source() const { return source_; }
    Phase phase() const { return phase_; }
    // The translation in `done`, the message in `failed`, else empty.
    QString payload() const { return payload_; }
    QString phaseName() const;
    const std::optional<QString>& detectedSource() const { return detectedSource_; }
    QString detectedSourceText() const { return detectedSource_.value_or(QString()); }
    int runToken() const { return runToken_; }

    // Looks the pair up: `translating` with a raised run token when installed.
    void start();
    // Back to `checking`, then start.
    Q_INVOKABLE void retry();
    // One run of the translator for the current pair; the runner calls it.
    void run();
    void fail(TranslationError error);

    static QString needsApertiumText();
    static QString pairUnavailableText();
    static QString undetectedText();
    static QString failureText();

Q_SIGNALS:
    void phaseChanged();
    void detectedSourceChanged();
    void runTokenChanged();

private:
    void setPhase(Phase phase, QString payload = {});
    void background(std::function<void()> task);

    QUuid id_;
    QString text_;
    QString target_;
    TranslateText::Source source_;
    Services services_;
    Phase phase_ = Phase::checking;
    QString payload_;
    std::optional<QString> detectedSource_;
    int runToken_ = 0;
    // The mode and language the last check found.
    QString mode_;
    QString sourceLanguage_;
    Generation check_;
    Generation run_;
    std::shared_ptr<SerialQueue> queue_;
};

// The translation card's view model: runs the job's translation while the card exists and
// the run token is at least 1, again after each raise, and asks the overlay to measure
// again after each phase change.
class TranslationRunner final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* job READ jobObject CONSTANT)
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY changed)
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(QString result READ result NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString trailing READ trailing CONSTANT)
    Q_PROPERTY(QString progressText READ progressText CONSTANT)
    Q_PROPERTY(QString retryLabel READ retryLabel CONSTANT)
    Q_PROPERTY(QString originalLabel READ originalLabel CONSTANT)
public:
    TranslationRunner(ExtrasTranslationJob* job, std::function<void()> relayout, QObject* parent = nullptr);

    QObject* jobObject() const { return job_; }
    QString phase() const;
    // "%@ → %@" with the detected source, else "To %@".
    QString headerTitle() const;
    QString text() const;
    QString result() const;
    // The failure's or the missing pair's message.
    QString message() const;
    static QString trailing();
    static QString progressText();
    static QString retryLabel();
    static QString originalLabel();
    // The target as the current locale names it, else the identifier.
    QString targetName() const;
    // A language tag's name in the current locale, else the tag.
    static QString languageName(const QString& tag);

    Q_INVOKABLE void retry();

Q_SIGNALS:
    void changed();

private:
    void runIfDue();

    QPointer<ExtrasTranslationJob> job_;
    std::function<void()> relayout_;
};

}  // namespace orbly
