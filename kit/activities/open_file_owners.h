#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>

namespace orbly {

// Names the process that keeps a volume busy, from the field output ("-Fpc") of the
// open-files listing: "p<pid>" and "c<command>" lines.
namespace OpenFileOwners {

struct Owner {
    std::int32_t pid = 0;
    QString command;

    bool operator==(const Owner&) const = default;
};

// System services passed over when naming the holder.
bool isIgnoredCommand(QStringView command);

// Each process once, in the order its first command line appeared.
QList<Owner> parse(QStringView output);

// The first name `appName` gives for an owner's pid; else the first command that is not
// an ignored service; else the first command; none for no owners.
std::optional<QString> describe(const QList<Owner>& owners,
                                const std::function<std::optional<QString>(std::int32_t)>& appName);

}  // namespace OpenFileOwners

}  // namespace orbly
