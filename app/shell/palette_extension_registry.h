#pragma once

#include "app/shell/notch_services.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace orbly {

class NotchActions;

// The features' commands in the palette: each switched-on feature registers one extension
// under its namespace ("callnotes", "dictation", "extras"), and commands come back to it by
// the part of their id before the first ".". One registry per app, kept with its notch
// actions. Main thread only; the closures run synchronously.
class PaletteExtensionRegistry final : public QObject, public PaletteExtensions {
    Q_OBJECT
public:
    struct Extension {
        QString id;
        // The entries the feature offers now; asked each time the palette is built.
        std::function<QList<PaletteItem>()> items;
        // Runs one of the feature's commands with its full id; true when handled.
        std::function<bool(const QString& commandID, const std::optional<QString>& argument)> run;
    };

    explicit PaletteExtensionRegistry(QObject* parent = nullptr);

    // The app's registry: the one the notch actions run feature commands through, made
    // and handed to them on first use.
    static PaletteExtensionRegistry& of(NotchActions& actions);

    // Adds the extension at the end, replacing every one with its id.
    void registerExtension(Extension extension);
    // Removes every extension with exactly this id; an unknown id is no error.
    void unregisterExtension(const QString& id);

    // The first extension of the id's namespace runs it; false when there is none.
    bool run(const QString& commandID, const std::optional<QString>& argument) override;
    // Every extension's items, in registration order.
    QList<PaletteItem> items() const override;

    const std::vector<Extension>& extensions() const { return extensions_; }

Q_SIGNALS:
    // An extension came or went (the palette reads the items again).
    void changed();

private:
    std::vector<Extension> extensions_;
};

}  // namespace orbly
