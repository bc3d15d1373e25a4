/*
 * Turns the typed query into ranked rows and carries out the chosen one. Each change of query or
 * context passes through `rank`, which replaces the items and then compares the clamped highlight
 * with the last one announced. The selection is stored as given and clamped only when read, so it
 * may point past a list that has become shorter.
 */
#include "app/palette/palette_view_model.h"

#include "app/palette/shortcut_runner.h"
#include "app/shell/qml_ownership.h"

#include <QVariantMap>

#include <algorithm>
#include <variant>

namespace orbly {

namespace {

// True for an empty query too, since `all_of` holds over nothing.
bool blank(const QString& query) {
    return std::all_of(query.begin(), query.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

// Null when the item's command is of another kind. The pointer leads into the item and is valid no
// longer than it.
const NotchCommand::RunShortcut* shortcutOf(const PaletteItem& item) {
    return std::get_if<NotchCommand::RunShortcut>(&item.command.value);
}

}  // namespace

PaletteViewModel::PaletteViewModel(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)), runner_(env_.runner) {
    if (runner_) {
        connect(runner_, &AppShortcutRunner::availableChanged, this, &PaletteViewModel::refreshContext);
    }
    refreshContext();
    updatePinned();
}

QObject* PaletteViewModel::runnerObject() const {
    return cppOwned(runner_.data());
}

void PaletteViewModel::setQuery(const QString& query) {
    if (query == query_) {
        return;
    }
    query_ = query;
    Q_EMIT queryChanged();
    // Zeroed directly, not through `setSelection`, which would announce a highlight in the old
    // rows; `rank` announces it once the new ones are in.
    if (selection_ != 0) {
        selection_ = 0;
        Q_EMIT selectionChanged();
    }
    rank();
    updatePinned();
}

void PaletteViewModel::setSelection(int selection) {
    if (selection == selection_) {
        return;
    }
    selection_ = selection;
    Q_EMIT selectionChanged();
    // Different selections can share a highlight: with three rows, going from 5 to 2 leaves row 2
    // highlighted, and only `selectionChanged` is emitted.
    const int now = highlighted();
    if (now != lastHighlighted_) {
        lastHighlighted_ = now;
        Q_EMIT highlightedChanged();
    }
}

int PaletteViewModel::highlighted() const {
    if (items_.isEmpty()) {
        return -1;
    }
    return std::clamp(selection_, 0, static_cast<int>(items_.size()) - 1);
}

QVariantList PaletteViewModel::rows() const {
    QVariantList rows;
    for (const PaletteItem& item : items_) {
        const auto* shortcut = shortcutOf(item);
        rows.append(QVariantMap{
            {QStringLiteral("id"), item.id},
            {QStringLiteral("title"), item.title},
            {QStringLiteral("subtitle"), item.subtitle.value_or(QString())},
            {QStringLiteral("symbol"), item.symbol},
            {QStringLiteral("shortcut"), shortcut ? shortcut->name : QString()},
        });
    }
    return rows;
}

void PaletteViewModel::reset() {
    refreshContext();
    // Returns early when the query is already empty, so the selection and the pins are reset
    // separately below.
    setQuery(QString());
    setSelection(0);
    updatePinned();
    // A counter rather than a flag, so each opening gives a new value to react to.
    ++focusRequest_;
    Q_EMIT focusRequestChanged();
}

void PaletteViewModel::refreshContext() {
    ranker_.setContext(env_.context ? env_.context() : PaletteContext{});
    rank();
}

void PaletteViewModel::rank() {
    items_ = ranker_.items(query_);
    Q_EMIT rowsChanged();
    const int now = highlighted();
    if (now != lastHighlighted_) {
        lastHighlighted_ = now;
        Q_EMIT highlightedChanged();
    }
}

void PaletteViewModel::updatePinned() {
    QStringList pinned;
    if (runner_ && blank(query_)) {
        pinned = runner_->favorites();
    }
    if (pinned != pinned_) {
        pinned_ = pinned;
        Q_EMIT pinnedChanged();
    }
}

void PaletteViewModel::moveDown() {
    const int n = static_cast<int>(items_.size());
    if (n > 0) {
        // The clamp comes first, for a selection past the end. With five rows, 9 becomes 4, and (4
        // + 1) % 5 wraps to 0.
        setSelection((std::min(n - 1, selection_) + 1) % n);
    }
}

void PaletteViewModel::moveUp() {
    const int n = static_cast<int>(items_.size());
    if (n > 0) {
        // Adding n − 1 steps back without going below zero: with five rows, from 0, (0 + 4) % 5 is
        // 4.
        setSelection((std::min(n - 1, selection_) + n - 1) % n);
    }
}

void PaletteViewModel::submit() {
    const int row = highlighted();
    if (row < 0) {
        if (env_.beep) {
            env_.beep();
        }
        return;
    }
    run(items_[row]);
}

void PaletteViewModel::runRow(int row) {
    if (row >= 0 && row < items_.size()) {
        run(items_[row]);
    }
}

void PaletteViewModel::hoverRow(int row) {
    if (row >= 0 && row < items_.size()) {
        setSelection(row);
    }
}

void PaletteViewModel::runPinned(const QString& name) {
    if (runner_) {
        runner_->run(name);
    }
}

void PaletteViewModel::close() {
    if (env_.close) {
        env_.close();
    }
}

void PaletteViewModel::run(const PaletteItem& item) {
    // The palette stays open for a shortcut, so its status can still be seen. Without a runner the
    // beep is the only answer.
    if (const auto* shortcut = shortcutOf(item)) {
        if (runner_) {
            runner_->run(shortcut->name);
        } else if (env_.beep) {
            env_.beep();
        }
        return;
    }
    // The item may go with the list once the palette closes.
    const NotchCommand command = item.command;
    close();
    if (env_.perform) {
        env_.perform(command);
    }
}

}  // namespace orbly
