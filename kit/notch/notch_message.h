#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orbly {

// The short message shown under the notch. Every message comes from `make`, so each one
// has a usable one-line title, a valid symbol name and a bounded duration.
class NotchMessage {
public:
    struct SecondsRange {
        double lowerBound;
        double upperBound;
    };
    static constexpr SecondsRange secondsRange{1.0, 30.0};
    static constexpr double defaultSeconds = 4.0;
    static QString defaultSymbol();  // "bell.fill"

    static constexpr qsizetype titleLimit = 80;
    static constexpr qsizetype subtitleLimit = 120;
    static constexpr qsizetype symbolLimit = 64;

    // Nothing when the title has no visible text; every other field is repaired.
    static std::optional<NotchMessage> make(QStringView title,
                                            std::optional<QStringView> subtitle = std::nullopt,
                                            std::optional<QStringView> symbol = std::nullopt,
                                            std::optional<double> seconds = std::nullopt);

    const QString& title() const { return title_; }
    const std::optional<QString>& subtitle() const { return subtitle_; }
    const QString& symbol() const { return symbol_; }
    double seconds() const { return seconds_; }

    bool operator==(const NotchMessage&) const = default;

private:
    NotchMessage() = default;

    QString title_;
    std::optional<QString> subtitle_;
    QString symbol_;
    double seconds_ = defaultSeconds;
};

}  // namespace orbly
