/*
 * Detects the language of a text, picks an installed apertium mode for it and runs the program,
 * all on the local computer. A job moves through its phases in two background steps: start checks
 * language and pair, and run translates once the check has raised the run token. TranslationRunner
 * links the two by answering the token's signal with run, and turns the job's state into texts for
 * the view. Results return to the main thread with a token, and one overtaken by a newer request
 * is dropped. The worker tasks use copies and shared services, not the job itself.
 */
#include "app/extras/extras_translation.h"

#include "app/extras/extras_card.h"
#include "kit/foundation/icu_format.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/serial_queue.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>

#include <textcat.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace orbly {

// These names go into the log line and are not translated.
QString translationErrorName(TranslationError error) {
    switch (error) {
    case TranslationError::programMissing:
        return QStringLiteral("programMissing");
    case TranslationError::failedToStart:
        return QStringLiteral("failedToStart");
    case TranslationError::timedOut:
        return QStringLiteral("timedOut");
    case TranslationError::crashed:
        return QStringLiteral("crashed");
    case TranslationError::exitStatus:
        return QStringLiteral("exitStatus");
    case TranslationError::noOutput:
        return QStringLiteral("noOutput");
    }
    return {};
}

namespace ApertiumPairs {

namespace {

// The two codes may be equal, as for "ast"; codes then lists the name once.
struct Codes {
    const char* tag;
    const char* three;
};

// Language tags to apertium's three-letter codes; its older pairs use the tags themselves.
constexpr Codes kCodes[] = {
    {"af", "afr"},  {"an", "arg"}, {"ar", "ara"}, {"ast", "ast"}, {"be", "bel"}, {"bg", "bul"},
    {"br", "bre"},  {"bs", "hbs"}, {"ca", "cat"}, {"da", "dan"},  {"de", "deu"}, {"en", "eng"},
    {"eo", "epo"},  {"es", "spa"}, {"eu", "eus"}, {"fr", "fra"},  {"frp", "frp"}, {"gl", "glg"},
    {"hi", "hin"},  {"hr", "hbs"}, {"id", "ind"}, {"is", "isl"},  {"it", "ita"}, {"ja", "jpn"},
    {"ko", "kor"},  {"mk", "mkd"}, {"ms", "zlm"}, {"nb", "nob"},  {"nl", "nld"}, {"nn", "nno"},
    {"no", "nor"},  {"oc", "oci"}, {"pl", "pol"}, {"pt", "por"},  {"ro", "ron"}, {"ru", "rus"},
    {"sc", "srd"},  {"sh", "hbs"}, {"sl", "slv"}, {"sr", "hbs"},  {"sv", "swe"}, {"szl", "szl"},
    {"th", "tha"},  {"tr", "tur"}, {"uk", "ukr"}, {"ur", "urd"},  {"vi", "vie"},
};

// A row stands for both directions, so its order carries no meaning for status.
struct Pair {
    const char* first;
    const char* second;
    const char* package;
};

// The pair packages of Debian 12, by the tags of their two languages; a package is taken
// to translate both ways.
constexpr Pair kDebianPairs[] = {
    {"af", "nl", "apertium-af-nl"},      {"an", "ca", "apertium-arg-cat"},   {"be", "ru", "apertium-bel-rus"},
    {"br", "fr", "apertium-br-fr"},      {"ca", "it", "apertium-cat-ita"},   {"ca", "sc", "apertium-cat-srd"},
    {"da", "no", "apertium-dan-nor"},    {"en", "ca", "apertium-eng-cat"},   {"en", "es", "apertium-eng-spa"},
    {"en", "gl", "apertium-en-gl"},      {"eo", "ca", "apertium-eo-ca"},     {"eo", "en", "apertium-eo-en"},
    {"eo", "es", "apertium-eo-es"},      {"eo", "fr", "apertium-eo-fr"},     {"es", "ast", "apertium-spa-ast"},
    {"es", "ca", "apertium-spa-cat"},    {"es", "gl", "apertium-es-gl"},     {"es", "it", "apertium-spa-ita"},
    {"es", "pt", "apertium-es-pt"},      {"es", "ro", "apertium-es-ro"},     {"eu", "en", "apertium-eu-en"},
    {"eu", "es", "apertium-eu-es"},      {"fr", "es", "apertium-fr-es"},     {"fr", "ca", "apertium-fra-cat"},
    {"fr", "frp", "apertium-fra-frp"},   {"sh", "en", "apertium-hbs-eng"},   {"sh", "mk", "apertium-hbs-mkd"},
    {"sh", "sl", "apertium-hbs-slv"},    {"hr", "en", "apertium-hbs-eng"},   {"sr", "en", "apertium-hbs-eng"},
    {"bs", "en", "apertium-hbs-eng"},    {"id", "ms", "apertium-ind-zlm"},   {"is", "sv", "apertium-isl-swe"},
    {"is", "en", "apertium-isl-eng"},    {"mk", "bg", "apertium-mkd-bul"},   {"mk", "en", "apertium-mkd-eng"},
    {"nn", "nb", "apertium-nno-nob"},    {"oc", "ca", "apertium-oc-ca"},     {"oc", "es", "apertium-oc-es"},
    {"oc", "fr", "apertium-oci-fra"},    {"pl", "szl", "apertium-pol-szl"},  {"pt", "ca", "apertium-por-cat"},
    {"pt", "gl", "apertium-pt-gl"},      {"ru", "uk", "apertium-rus-ukr"},   {"es", "an", "apertium-spa-arg"},
    {"sc", "it", "apertium-srd-ita"},    {"sv", "da", "apertium-swe-dan"},   {"sv", "no", "apertium-swe-nor"},
    {"ur", "hi", "apertium-urd-hin"},
};

// The tag comes first, then the three-letter code if it differs: "en" gives "en", "eng". A
// language outside the table gives just itself.
QStringList codes(const QString& language) {
    QStringList result{language};
    for (const Codes& codes : kCodes) {
        if (language == QLatin1String(codes.tag) && language != QLatin1String(codes.three)) {
            result.append(QLatin1String(codes.three));
        }
    }
    return result;
}

// "en-US" → "US"; empty without a two-letter region.
QString region(const QString& tag) {
    // Starts after the language part and takes the first part of two characters, so "zh-Hant-TW"
    // gives "TW" and "pt_br" gives "BR".
    const QStringList parts = QString(tag).replace(QLatin1Char('_'), QLatin1Char('-')).split(QLatin1Char('-'));
    for (qsizetype i = 1; i < parts.size(); ++i) {
        if (parts[i].size() == 2) {
            return parts[i].toUpper();
        }
    }
    return {};
}

}  // namespace

// Accepts both separators: "pt_BR" and "PT-br" give "pt". An empty tag gives an empty language,
// which status rejects.
QString language(const QString& tag) {
    return QString(tag).replace(QLatin1Char('_'), QLatin1Char('-')).section(QLatin1Char('-'), 0, 0).toLower();
}

// Lists the candidates from most to least preferred. From "en-GB" to "pt-BR" they are eng-por_BR,
// eng-por, eng-pt_BR, eng-pt, and then the same four beginning with "en". Only the target's region
// counts.
QStringList modeNames(const QString& source, const QString& target) {
    const QString from = language(source);
    const QString to = language(target);
    const QString variant = region(target);
    QStringList result;
    // Three-letter names first: the newer pairs.
    QStringList fromCodes = codes(from);
    QStringList toCodes = codes(to);
    // codes puts the tag first, so both lists are turned round.
    std::reverse(fromCodes.begin(), fromCodes.end());
    std::reverse(toCodes.begin(), toCodes.end());
    for (const QString& f : fromCodes) {
        for (const QString& t : toCodes) {
            // The regional name goes before the plain one, so a matching variant wins when both
            // are installed.
            if (!variant.isEmpty()) {
                result.append(f + QLatin1Char('-') + t + QLatin1Char('_') + variant);
            }
            result.append(f + QLatin1Char('-') + t);
        }
    }
    return result;
}

std::optional<QString> installedMode(const QString& source, const QString& target, const QStringList& installed) {
    if (language(source) == language(target)) {
        return std::nullopt;
    }
    // The order of the candidates decides, not the order in which the modes were found.
    for (const QString& mode : modeNames(source, target)) {
        if (installed.contains(mode)) {
            return mode;
        }
    }
    return std::nullopt;
}

// Tells whether a pair can be translated now, after installing a package, or not at all.
Status status(const QString& source, const QString& target, const QStringList& installed) {
    const QString from = language(source);
    const QString to = language(target);
    if (from.isEmpty() || to.isEmpty() || from == to) {
        return Status::unsupported;
    }
    // Asked before the table, so an installed pair works even if the table does not list it.
    if (installedMode(source, target, installed)) {
        return Status::installed;
    }
    for (const Pair& pair : kDebianPairs) {
        const QLatin1String a(pair.first), b(pair.second);
        // The table is compared by plain language tags, not by three-letter codes. This is why
        // "sh", "hr", "sr" and "bs" each have their own row for English.
        if ((from == a && to == b) || (from == b && to == a)) {
            return Status::supported;
        }
    }
    return Status::unsupported;
}

}  // namespace ApertiumPairs

ApertiumProgram::ApertiumProgram(QString program, QStringList modeFolders, double timeout)
    : program_(std::move(program)), modeFolders_(std::move(modeFolders)), timeout_(timeout) {}

// A configured path that is not executable counts as missing; there is no fallback to the search
// path. Nothing is cached, so a program installed while the application runs is found by the next
// call.
QString ApertiumProgram::program() const {
    if (!program_.isEmpty()) {
        return QFileInfo(program_).isExecutable() ? program_ : QString();
    }
    return QStandardPaths::findExecutable(QStringLiteral("apertium"));
}

bool ApertiumProgram::available() const {
    return !program().isEmpty();
}

QStringList ApertiumProgram::installedModes() const {
    QStringList folders = modeFolders_;
    if (folders.isEmpty()) {
        const QString found = program();
        if (found.isEmpty()) {
            return {};
        }
        // <prefix>/bin/apertium reads <prefix>/share/apertium/modes.
        QDir prefix = QFileInfo(QFileInfo(found).canonicalFilePath()).dir();
        // Links were resolved first, so a link elsewhere still leads to the real prefix. For
        // /usr/bin/apertium the folder is /usr/bin, one step up is /usr, and the modes are in
        // /usr/share/apertium/modes.
        prefix.cdUp();
        folders.append(prefix.filePath(QStringLiteral("share/apertium/modes")));
    }
    QStringList modes;
    for (const QString& folder : folders) {
        for (const QFileInfo& file :
             QDir(folder).entryInfoList({QStringLiteral("*.mode")}, QDir::Files | QDir::Readable, QDir::Name)) {
            // "eng-spa.mode" becomes "eng-spa", the form modeNames produces.
            modes.append(file.completeBaseName());
        }
    }
    return modes;
}

// Blocks the calling thread: up to the timeout for the start, up to the timeout again for the run,
// and up to another second after a kill. The job therefore calls it from a background task.
std::expected<QString, TranslationError> ApertiumProgram::translate(const QString& mode, const QString& text) const {
    const QString found = program();
    if (found.isEmpty()) {
        return std::unexpected(TranslationError::programMissing);
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // Diagnostics are discarded, so they neither reach the translation nor pile up in memory.
    process.setStandardErrorFile(QProcess::nullDevice());
    // The arguments go to the program as a list, without a shell. The -u option leaves out the
    // marks apertium puts on words it does not know.
    process.start(found, {QStringLiteral("-u"), mode});
    if (!process.waitForStarted(static_cast<int>(timeout_ * 1000))) {
        return std::unexpected(TranslationError::failedToStart);
    }
    process.write(text.toUtf8());
    // The end of the input tells the program that the text is complete. Without it the program
    // could wait for more until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(static_cast<int>(timeout_ * 1000))) {
        process.kill();
        // Gives the killed process a moment to end, so that it is gone before the QProcess is
        // destroyed.
        process.waitForFinished(1000);
        return std::unexpected(TranslationError::timedOut);
    }
    // Checked before the exit code, which means something only after a normal exit.
    if (process.exitStatus() != QProcess::NormalExit) {
        return std::unexpected(TranslationError::crashed);
    }
    if (process.exitCode() != 0) {
        return std::unexpected(TranslationError::exitStatus);
    }
    const QString output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    // Output of nothing but white space has been trimmed to empty and counts as a failure too.
    if (output.isEmpty()) {
        return std::unexpected(TranslationError::noOutput);
    }
    return output;
}

// The mutex guards handle and loaded; folder is set once by the constructor. A null handle with
// loaded set means that loading failed.
struct TextCatDetector::State {
    QString folder;
    std::mutex mutex;
    void* handle = nullptr;
    bool loaded = false;
};

TextCatDetector::TextCatDetector(QString folder) : state_(std::make_unique<State>()) {
    state_->folder = std::move(folder);
    // The folder is later joined to file names by plain concatenation, so it must end in a slash.
    if (!state_->folder.endsWith(QLatin1Char('/'))) {
        state_->folder.append(QLatin1Char('/'));
    }
}

TextCatDetector::~TextCatDetector() {
    if (state_->handle) {
        textcat_Done(state_->handle);
    }
}

// Takes the first, best match: "[en--utf8][de--utf8]" gives "en". Answers without a bracket, which
// textcat gives for text that is too short or unknown, yield nothing.
std::optional<QString> TextCatDetector::languageOfResult(QByteArrayView result) {
    if (!result.startsWith('[')) {
        return std::nullopt;
    }
    const qsizetype end = result.indexOf(']');
    // Covers both a missing bracket, where end is -1, and the empty "[]", where it is 1.
    if (end <= 1) {
        return std::nullopt;
    }
    // "zh-CN-utf8", "en--utf8": the language before the first dash.
    const QString id = QString::fromUtf8(result.sliced(1, end - 1));
    const QString language = id.section(QLatin1Char('-'), 0, 0).toLower();
    return language.isEmpty() ? std::nullopt : std::optional<QString>(language);
}

std::optional<QString> TextCatDetector::detect(const QString& text) const {
    // Held until the answer has been parsed: jobs on different queues can share this detector, and
    // the answer lies in memory that belongs to the handle.
    const std::lock_guard lock(state_->mutex);
    if (!state_->loaded) {
        // Set before the attempt, so a failed load is not repeated for every text.
        state_->loaded = true;
        const QByteArray folder = QFile::encodeName(state_->folder);
        // The second argument is the prefix textcat puts before the fingerprint files named in the
        // configuration.
        state_->handle = special_textcat_Init((folder + "fpdb.conf").constData(), folder.constData());
    }
    if (!state_->handle) {
        return std::nullopt;
    }
    // A few hundred characters tell the language; more only cost time.
    const QByteArray bytes = text.left(1000).toUtf8();
    // The size is in UTF-8 bytes and can be larger than the number of characters taken.
    const char* result = textcat_Classify(state_->handle, bytes.constData(), static_cast<size_t>(bytes.size()));
    return result ? languageOfResult(QByteArrayView(result)) : std::nullopt;
}

ExtrasTranslationJob::ExtrasTranslationJob(QString text, QString target, TranslateText::Source source,
                                           Services services, QObject* parent)
    : QObject(parent),
      id_(QUuid::createUuid()),
      text_(std::move(text)),
      target_(std::move(target)),
      source_(source),
      services_(std::move(services)) {
    // Fills in each service left empty, so the other methods can use them unchecked.
    if (!services_.apertium) {
        services_.apertium = std::make_shared<ApertiumProgram>();
    }
    if (!services_.detector) {
        // Loading the fingerprints takes a while: one detector serves every job.
        static const auto shared = std::make_shared<TextCatDetector>();
        services_.detector = shared;
    }
    if (!services_.background) {
        queue_ = std::make_shared<SerialQueue>("app.corvana.orbly.extras.translate");
        // Each job has a queue of its own, so its check and its translation run one after the
        // other while other jobs proceed independently. The function keeps the queue alive.
        services_.background = [queue = queue_](std::function<void()> task) { queue->async(std::move(task)); };
    }
    if (!services_.log) {
        services_.log = [](const QString& line) { qCWarning(lcExtras).noquote() << line; };
    }
}

ExtrasTranslationJob::~ExtrasTranslationJob() = default;

QString ExtrasTranslationJob::phaseName() const {
    switch (phase_) {
    case Phase::checking:
        return QStringLiteral("checking");
    case Phase::needsDownload:
        return QStringLiteral("needsDownload");
    case Phase::translating:
        return QStringLiteral("translating");
    case Phase::done:
        return QStringLiteral("done");
    case Phase::failed:
        return QStringLiteral("failed");
    }
    return {};
}

QString ExtrasTranslationJob::needsApertiumText() {
    return extrasString("Translate needs apertium.");
}

QString ExtrasTranslationJob::pairUnavailableText() {
    return extrasString("This language pair isn't available on this computer.");
}

QString ExtrasTranslationJob::undetectedText() {
    return extrasString("Couldn't tell which language this is.");
}

QString ExtrasTranslationJob::failureText() {
    return extrasString("Translation failed. Try again, or check the installed apertium language pairs.");
}

// The payload is the translation in the done phase and the text to show in the failed phase. Both
// members are set before the signal, so listeners see a matching pair; setting the same pair again
// is silent.
void ExtrasTranslationJob::setPhase(Phase phase, QString payload) {
    if (phase == phase_ && payload == payload_) {
        return;
    }
    phase_ = phase;
    payload_ = std::move(payload);
    Q_EMIT phaseChanged();
}

void ExtrasTranslationJob::background(std::function<void()> task) {
    services_.background(std::move(task));
}

// Runs the check: detect the language, look for a mode, then choose the next phase. It does not
// translate; that waits for run.
void ExtrasTranslationJob::start() {
    if (!services_.apertium->available()) {
        // Makes a check still under way outdated, so its late answer cannot replace this failure.
        check_.next();
        setPhase(Phase::failed, needsApertiumText());
        return;
    }
    const auto token = check_.next();
    const QPointer<QObject> self(this);
    // Everything the task needs is copied or shared here, because the job may be gone before the
    // task runs.
    background([self, token, text = text_, target = target_, apertium = services_.apertium,
                detector = services_.detector] {
        const std::optional<QString> language = detector->detect(text);
        std::optional<ApertiumPairs::Status> status;
        std::optional<QString> mode;
        // Without a language there is no pair to look up, and the empty status leads to the
        // failure below.
        if (language) {
            const QStringList installed = apertium->installedModes();
            status = ApertiumPairs::status(*language, target, installed);
            mode = ApertiumPairs::installedMode(*language, target, installed);
        }
        postToMainThread(self, [self, token, language, status, mode] {
            auto* job = static_cast<ExtrasTranslationJob*>(self.data());
            // A newer start has taken another token, and only its answer may change the phase.
            if (!job || !job->check_.isCurrent(token)) {
                return;
            }
            if (!language || !status) {
                job->setPhase(Phase::failed, undetectedText());
                return;
            }
            switch (*status) {
            case ApertiumPairs::Status::installed:
                // The mode and the language must be set before the token's signal: a connected
                // runner calls run from it, and run returns when the mode is empty.
                job->mode_ = mode.value_or(QString());
                job->sourceLanguage_ = *language;
                job->setPhase(Phase::translating);
                // Raised before the signal, since runIfDue ignores a token below 1.
                ++job->runToken_;
                Q_EMIT job->runTokenChanged();
                break;
            case ApertiumPairs::Status::supported:
                // The job rests here. Once the package is installed, a retry finds the new mode.
                job->setPhase(Phase::needsDownload);
                break;
            case ApertiumPairs::Status::unsupported:
                job->setPhase(Phase::failed, pairUnavailableText());
                break;
            }
        });
    });
}

void ExtrasTranslationJob::retry() {
    // Going through checking clears the old result or failure. It also makes a repeated failure
    // visible, which setPhase would otherwise swallow as unchanged.
    setPhase(Phase::checking);
    start();
}

// Does nothing until a check has found an installed mode.
void ExtrasTranslationJob::run() {
    if (runToken_ < 1 || mode_.isEmpty()) {
        return;
    }
    // Each call outdates the one before, so after two quick calls only the second result is shown.
    const auto token = run_.next();
    const QPointer<QObject> self(this);
    background([self, token, mode = mode_, text = text_, apertium = services_.apertium] {
        auto result = apertium->translate(mode, text);
        postToMainThread(self, [self, token, result = std::move(result)] {
            auto* job = static_cast<ExtrasTranslationJob*>(self.data());
            if (!job || !job->run_.isCurrent(token)) {
                return;
            }
            if (!result) {
                job->fail(result.error());
                return;
            }
            // The detected name is set before the done phase, so the title is already right when
            // the result appears.
            const QString name = TranslationRunner::languageName(job->sourceLanguage_);
            if (job->detectedSource_ != name) {
                job->detectedSource_ = name;
                Q_EMIT job->detectedSourceChanged();
            }
            job->setPhase(Phase::done, *result);
        });
    });
}

// The user sees one general text for every cause; the particular error goes to the log.
void ExtrasTranslationJob::fail(TranslationError error) {
    setPhase(Phase::failed, failureText());
    services_.log(QStringLiteral("Orbly: translation failed (") + translationErrorName(error) + QLatin1Char(')'));
}

// Follows the job's signals for the view. Without a job it connects nothing, and its texts about
// the job are empty.
TranslationRunner::TranslationRunner(ExtrasTranslationJob* job, std::function<void()> relayout, QObject* parent)
    : QObject(parent), job_(job), relayout_(std::move(relayout)) {
    if (!job_) {
        return;
    }
    connect(job_, &ExtrasTranslationJob::phaseChanged, this, [this] {
        Q_EMIT changed();
        // Once the new content is laid out.
        if (relayout_) {
            // Queued, so it runs after the listeners of changed have reacted. With the runner as
            // context, the call is dropped if the runner is destroyed first.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (relayout_) {
                        relayout_();
                    }
                },
                Qt::QueuedConnection);
        }
    });
    connect(job_, &ExtrasTranslationJob::detectedSourceChanged, this, &TranslationRunner::changed);
    // Connected before the phase is looked at below, so a token raised from now on is answered by
    // this signal and an earlier one by the direct call.
    connect(job_, &ExtrasTranslationJob::runTokenChanged, this, &TranslationRunner::runIfDue);
    // A card shown after the check raised the token runs the translation itself.
    if (job_->phase() == ExtrasTranslationJob::Phase::translating) {
        runIfDue();
    }
}

void TranslationRunner::runIfDue() {
    if (job_ && job_->runToken() >= 1) {
        job_->run();
    }
}

QString TranslationRunner::phase() const {
    return job_ ? job_->phaseName() : QString();
}

// Gives the name in the current locale, or the tag itself when there is none, so the title never
// has a gap for a known tag.
QString TranslationRunner::languageName(const QString& tag) {
    const QString name = IcuFormat::localeDisplayName(tag, QLocale());
    return name.isEmpty() ? tag : name;
}

QString TranslationRunner::targetName() const {
    return job_ ? languageName(job_->target()) : QString();
}

QString TranslationRunner::headerTitle() const {
    if (!job_) {
        return {};
    }
    // The source is known to the view only after a successful translation. Until then the title
    // reads like "To Spanish", afterwards like "English → Spanish".
    if (job_->detectedSource()) {
        return L10n::format(QStringLiteral("Extras"), QStringLiteral("%@ \u2192 %@"),
                            {*job_->detectedSource(), targetName()});
    }
    return L10n::format(QStringLiteral("Extras"), QStringLiteral("To %@"), {targetName()});
}

QString TranslationRunner::text() const {
    return job_ ? job_->text() : QString();
}

QString TranslationRunner::result() const {
    // The phase is tested because the payload of a failed job is an error text, not a translation.
    return job_ && job_->phase() == ExtrasTranslationJob::Phase::done ? job_->payload() : QString();
}

QString TranslationRunner::message() const {
    if (!job_) {
        return {};
    }
    // A failure brings its own text in the payload, whereas the install hint is built here from
    // the target's name. Other phases have no message.
    switch (job_->phase()) {
    case ExtrasTranslationJob::Phase::failed:
        return job_->payload();
    case ExtrasTranslationJob::Phase::needsDownload:
        return L10n::format(QStringLiteral("Extras"),
                            QStringLiteral("Install the apertium package for %@ to translate on this computer."),
                            {targetName()});
    default:
        return {};
    }
}

QString TranslationRunner::trailing() {
    return extrasString("On this computer");
}

QString TranslationRunner::progressText() {
    return extrasString("Translating\u2026");
}

QString TranslationRunner::retryLabel() {
    return extrasString("Try Again");
}

QString TranslationRunner::originalLabel() {
    return extrasString("Original");
}

void TranslationRunner::retry() {
    if (job_) {
        job_->retry();
    }
}

}  // namespace orbly
