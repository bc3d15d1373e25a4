#pragma once

#include "kit/notch/command_palette.h"
#include "kit/notch/notch_command.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace orbly {

class AppShortcutRunner;

// What the palette's view shows and does: the query, the ranked rows with the clamped
// highlight, the pinned shortcuts while nothing is typed, and the run rule (a shortcut runs
// with the palette open; anything else closes it first, then goes to the notch actions).
// One ranker holds the context: set on each opening and when the shortcuts or the features'
// entries change, so a keystroke only ranks. Main thread only.
class PaletteViewModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int selection READ selection WRITE setSelection NOTIFY selectionChanged)
    // The highlighted row: the selection clamped to the list, −1 for an empty list.
    Q_PROPERTY(int highlighted READ highlighted NOTIFY highlightedChanged)
    // Each row: id, title, subtitle (empty: none), symbol, shortcut (the name for a
    // shortcut's row, else empty).
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(QStringList pinned READ pinned NOTIFY pinnedChanged)
    Q_PROPERTY(int focusRequest READ focusRequest NOTIFY focusRequestChanged)
    Q_PROPERTY(QObject* runner READ runnerObject CONSTANT)
public:
    struct Environment {
        // The notch actions' palette context.
        std::function<PaletteContext()> context;
        // The notch actions' perform.
        std::function<bool(const NotchCommand&)> perform;
        // Hides the palette.
        std::function<void()> close;
        std::function<void()> beep;
        AppShortcutRunner* runner = nullptr;
    };

    explicit PaletteViewModel(Environment environment, QObject* parent = nullptr);

    QString query() const { return query_; }
    void setQuery(const QString& query);
    int selection() const { return selection_; }
    void setSelection(int selection);
    int highlighted() const;
    const QList<PaletteItem>& items() const { return items_; }
    QVariantList rows() const;
    QStringList pinned() const { return pinned_; }
    int focusRequest() const { return focusRequest_; }
    QObject* runnerObject() const;

    // An opening: the context read again, an empty query, the first row, the field focused.
    void reset();
    // The context read again (the shortcuts or the features' entries changed).
    void refreshContext();

    Q_INVOKABLE void moveDown();
    Q_INVOKABLE void moveUp();
    // Return: runs the highlighted row; an empty list beeps.
    Q_INVOKABLE void submit();
    // A click on a row.
    Q_INVOKABLE void runRow(int row);
    // The pointer entered a row.
    Q_INVOKABLE void hoverRow(int row);
    // A pinned shortcut's chip.
    Q_INVOKABLE void runPinned(const QString& name);
    // Escape.
    Q_INVOKABLE void close();

    // Secondary texts and the card's border, by the high-contrast setting.
    Q_INVOKABLE static double secondaryOpacity(bool highContrast) { return highContrast ? 0.8 : 0.56; }
    Q_INVOKABLE static double tertiaryOpacity(bool highContrast) { return highContrast ? 0.6 : 0.32; }
    Q_INVOKABLE static double separatorOpacity(bool highContrast) { return highContrast ? 0.3 : 0.09; }
    Q_INVOKABLE static double borderOpacity(bool highContrast) { return highContrast ? 0.4 : 0.09; }
    Q_INVOKABLE static double borderWidth(bool highContrast) { return highContrast ? 1.0 : 0.5; }

Q_SIGNALS:
    void queryChanged();
    void selectionChanged();
    void highlightedChanged();
    void rowsChanged();
    void pinnedChanged();
    void focusRequestChanged();

private:
    void rank();
    void updatePinned();
    void run(const PaletteItem& item);

    Environment env_;
    QPointer<AppShortcutRunner> runner_;
    CommandPalette::Ranker ranker_;
    QString query_;
    int selection_ = 0;
    int lastHighlighted_ = -1;
    QList<PaletteItem> items_;
    QStringList pinned_;
    int focusRequest_ = 0;
};

}  // namespace orbly
