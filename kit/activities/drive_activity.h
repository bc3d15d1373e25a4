#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace orbly {

// An external drive that was mounted, is ejecting, was ejected, refused to eject, or failed.
struct DriveActivity {
    struct Phase {
        enum class Kind { busy, mounted, ejecting, ejected, failed };

        Kind kind = Kind::mounted;
        // busy only: the process that holds the drive, when known.
        std::optional<QString> blocker;

        static Phase busy(std::optional<QString> blocker) { return {Kind::busy, std::move(blocker)}; }
        static Phase mounted() { return {Kind::mounted, std::nullopt}; }
        static Phase ejecting() { return {Kind::ejecting, std::nullopt}; }
        static Phase ejected() { return {Kind::ejected, std::nullopt}; }
        static Phase failed() { return {Kind::failed, std::nullopt}; }

        bool operator==(const Phase& other) const;
    };

    QString name;
    QString path;                          // its mount path
    std::optional<std::int64_t> freeBytes; // absent when not known
    Phase phase;

    bool operator==(const DriveActivity& other) const;
};

}  // namespace orbly
