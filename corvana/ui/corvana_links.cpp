#include "corvana/ui/corvana_links.h"

#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"

namespace corvana {

CorvanaAppIdentity& CorvanaAppIdentity::shared() {
    static auto* identity = new CorvanaAppIdentity();
    return *identity;
}

void CorvanaAppIdentity::configure(const QString& appID, const QString& appName) {
    if (appID != appID_) {
        appID_ = appID;
        emit appIDChanged();
    }
    if (appName != appName_) {
        appName_ = appName;
        emit appNameChanged();
    }
}

namespace CorvanaLinks {

namespace {

const QString& rootText() {
    static const QString text = QStringLiteral("https://corvana.app/");
    return text;
}

// The root's text with a path of our own appended; the slug is percent-encoded as UTF-8.
QUrl under(const QString& fixed, const QString& slugText) {
    return QUrl(rootText() + fixed + QString::fromLatin1(QUrl::toPercentEncoding(slugText)), QUrl::StrictMode);
}

}  // namespace

QUrl root() {
    static const QUrl url(rootText());
    return url;
}

QUrl website() {
    return root();
}

QUrl support() {
    static const QUrl url(rootText() + QStringLiteral("support"));
    return url;
}

QUrl terms() {
    static const QUrl url(rootText() + QStringLiteral("terms"));
    return url;
}

QUrl privacy() {
    static const QUrl url(rootText() + QStringLiteral("privacy"));
    return url;
}

QString slug(const QString& name) {
    const QString lower = orbly::text::lowercased(name);
    QString result;
    for (qsizetype i = 0; i < lower.size();) {
        const qsizetype start = i;
        const char32_t c = orbly::text::nextCodePoint(lower, i);
        if (orbly::text::isLetter(c) || orbly::text::isNumber(c) || c == U'-') {
            result += QStringView(lower).mid(start, i - start);
        }
    }
    return result.isEmpty() ? QStringLiteral("corvana") : result;
}

QUrl docs(const QString& name) {
    return under(QStringLiteral("docs/"), slug(name));
}

QUrl guides(const QString& name) {
    return under(QStringLiteral("guides#"), slug(name));
}

QUrl appPage(const QString& name) {
    return under(QStringLiteral("apps/"), slug(name));
}

}  // namespace CorvanaLinks

std::vector<CorvanaHelpLink> CorvanaHelpLink::all(const QString& appID, const QString& appName) {
    return {
        {appName + QStringLiteral(" Documentation"), QStringLiteral("Docs"), CorvanaLinks::docs(appID), false},
        {appName + QStringLiteral(" Guides"), QStringLiteral("Guides"), CorvanaLinks::guides(appID), false},
        {QStringLiteral("Contact Support"), QStringLiteral("Support"), CorvanaLinks::support(), false},
        {QStringLiteral("Corvana Website"), QStringLiteral("Website"), CorvanaLinks::website(), true},
        {QStringLiteral("Terms of Use"), QStringLiteral("Terms"), CorvanaLinks::terms(), false},
        {QStringLiteral("Privacy Policy"), QStringLiteral("Privacy"), CorvanaLinks::privacy(), false},
    };
}

}  // namespace corvana
