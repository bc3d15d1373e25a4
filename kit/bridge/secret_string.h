#pragma once

#include <QDebug>
#include <QString>
#include <QStringView>

#include <utility>

namespace orbly {

// A text that is a secret, such as a verification code. Copies share one buffer as
// QString's do, and the last holder to let go overwrites it with zeros (see
// secure_wipe.h). Its debug form is "<redacted>", so a secret never reaches a log by
// accident. Copying the text out into a plain QString makes a holder that does not
// wipe: keep such copies short-lived and wipe them (secure::wipe) when done.
class SecretString {
public:
    SecretString() = default;
    SecretString(QString text) : text_(std::move(text)) {}
    SecretString(const char* utf8) : text_(QString::fromUtf8(utf8)) {}
    SecretString(const SecretString& other) = default;
    SecretString(SecretString&& other) noexcept = default;
    SecretString& operator=(const SecretString& other);
    SecretString& operator=(SecretString&& other) noexcept;
    ~SecretString();

    const QString& text() const { return text_; }
    QStringView view() const { return text_; }
    bool isEmpty() const { return text_.isEmpty(); }
    qsizetype size() const { return text_.size(); }

    // Lets go of the text now, zeroing the buffer when this is its last holder.
    void wipe() noexcept;

    friend bool operator==(const SecretString& a, const SecretString& b) { return a.text_ == b.text_; }
    friend bool operator==(const SecretString& a, const QString& b) { return a.text_ == b; }
    friend bool operator==(const SecretString& a, const char* b) { return a.text_ == QString::fromUtf8(b); }

private:
    QString text_;
};

QDebug operator<<(QDebug debug, const SecretString& secret);

}  // namespace orbly
