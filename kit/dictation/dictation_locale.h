#pragma once

#include <QString>
#include <QStringView>

class QLocale;

namespace orbly {

// A recognition language as an identifier with "-" between its parts ("en-US", "zh-TW"),
// the form the engines are sent. It is held and compared as text: QLocale cannot stand in,
// as it folds "en_US" to "en" and turns an unknown language into the default locale.
class DictationLocale {
public:
    // "en-US".
    DictationLocale();
    // The identifier with every "_" made "-" ("pt_BR" → "pt-BR"); nothing else changes.
    explicit DictationLocale(QStringView identifier);
    // The system locale's language; the C (POSIX) locale, which names none, reads as the
    // default, so a machine without LANG still finds a model.
    static DictationLocale ofSystem(const QLocale& system);

    const QString& identifier() const { return identifier_; }

    // The identifiers, code unit by code unit: "en-US" and "en-us" differ.
    bool operator==(const DictationLocale&) const = default;

private:
    QString identifier_;
};

}  // namespace orbly
