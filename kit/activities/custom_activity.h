#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace orbly {

// An activity reported by a script or build.
struct CustomActivity {
    enum class State { running, succeeded, failed };

    // The symbol views draw when `symbol` names none the system has.
    static const QString defaultSymbol;

    QString id;
    QString title;
    QString symbol;
    // 0...1; absent when the script reports none.
    std::optional<double> progress;
    State state = State::running;
    std::optional<QString> message;

    // Holds the progress to 0...1 (a NaN becomes absent).
    CustomActivity(QString id, QString title, QString symbol, std::optional<double> progress, State state,
                   std::optional<QString> message);

    bool operator==(const CustomActivity& other) const;
};

inline constexpr std::array<CustomActivity::State, 3> allCustomActivityStates{
    CustomActivity::State::running, CustomActivity::State::succeeded, CustomActivity::State::failed};

QString toString(CustomActivity::State state);
std::optional<CustomActivity::State> customActivityStateFromString(QStringView text);

}  // namespace orbly
