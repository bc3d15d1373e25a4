#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

namespace orbly {

// One parsed scripts-and-builds request.
struct CustomActivityCommand {
    enum class Action { start, update, progress, end };

    Action action = Action::start;
    QString id;                        // always a valid id
    std::optional<QString> title;      // cleaned, at most 60 characters
    std::optional<QString> symbol;     // a usable symbol name
    std::optional<double> progress;    // 0...1
    std::optional<bool> succeeded;     // from "status"
    std::optional<QString> message;    // cleaned, at most 80 characters
    std::optional<std::int32_t> pid;   // the owner process

    bool operator==(const CustomActivityCommand&) const = default;
};

inline constexpr std::array<CustomActivityCommand::Action, 4> allCustomActivityActions{
    CustomActivityCommand::Action::start, CustomActivityCommand::Action::update,
    CustomActivityCommand::Action::progress, CustomActivityCommand::Action::end};

QString toString(CustomActivityCommand::Action action);
std::optional<CustomActivityCommand::Action> customActivityActionFromString(QStringView text);

}  // namespace orbly
