/*
 * Turns one history item into what its card shows, and turns clicks and menu ids back into calls
 * on the clipboard service. Both models work the same way: setting an item id looks the item up
 * and keeps the result in item_, the getters derive their values from that, and changed tells the
 * view to read them again. What to show is decided by ClipboardViewRules, so the getters mostly
 * guard against a missing item and pass the rest on. The secret card further limits its actions by
 * whether the secret was kept.
 */
#include "app/clipboard/clipboard_view_models.h"

#include "app/clipboard/clipboard_image_item.h"
#include "app/clipboard/clipboard_service.h"
#include "app/shell/notch_look.h"
#include "kit/clipboard/clipboard_intake.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/orbly_defaults.h"

#include <QGuiApplication>
#include <QMenu>
#include <QQmlEngine>

namespace orbly {

namespace R = ClipboardViewRules;

namespace {

// The modifiers arrive as a plain int, so the Alt bit is masked out; other keys held along with
// Alt do not matter.
bool altHeld(int modifiers) {
    return (modifiers & Qt::AltModifier) != 0;
}

// Menu ids for smart actions are the prefix followed by the action's name. An id without the
// prefix gives nothing, which lets trigger ignore ids it does not know.
std::optional<ClipboardSmartAction> smartActionOf(const QString& id) {
    if (!id.startsWith(R::kSmartPrefix)) {
        return std::nullopt;
    }
    return clipboardSmartActionFromString(QStringView(id).mid(R::kSmartPrefix.size()));
}

}  // namespace

// --- Card ---------------------------------------------------------------------------------

ClipboardCardModel::ClipboardCardModel(QObject* parent) : ClipboardViewModel(parent) {}

// Rebuilds before the signal, so a view that reads the getters on changed sees the new item and
// not the former one.
void ClipboardCardModel::setItemId(const QString& id) {
    if (id == itemId_) {
        return;
    }
    itemId_ = id;
    rebuild();
    Q_EMIT changed();
}

// Looks the item up again by id and logs what the card now draws. An id that is not found leaves
// item_ empty, and the getters then fall back to their defaults.
void ClipboardCardModel::rebuild() {
    item_ = findItem(itemId_);
    // What the card draws, for the end-to-end tests: the preview's kind, and a swatch's
    // colour; never the copied text.
    QString description = previewKind();
    // The colour is written with its alpha first, so an opaque red gives "swatch #ffff0000".
    if (description == u"swatch") {
        description += u' ' + swatchColor().name(QColor::HexArgb);
    }
    // Compared with the last description, so rebuilding a card that looks the same adds no log
    // line.
    if (description != described_) {
        described_ = description;
        // A card that loses its item still updates described_, so the same preview is logged again
        // when an item comes back.
        if (!description.isEmpty()) {
            qCDebug(lcClipboard).noquote() << "clipboard card:" << description;
        }
    }
}

// Names the preview for the view as a string; an empty string means there is no item. rebuild
// compares against "swatch", so a changed name must be changed there too.
QString ClipboardCardModel::previewKind() const {
    if (!item_) {
        return {};
    }
    switch (R::previewKind(*item_)) {
    case R::PreviewKind::swatch:
        return QStringLiteral("swatch");
    case R::PreviewKind::text:
        return QStringLiteral("text");
    case R::PreviewKind::link:
        return QStringLiteral("link");
    case R::PreviewKind::image:
        return QStringLiteral("image");
    case R::PreviewKind::files:
        return QStringLiteral("files");
    }
    // Reached only by a value outside the listed kinds; the switch has no default, so the compiler
    // can warn about a kind that was added but not handled.
    return {};
}

QString ClipboardCardModel::text() const {
    if (!item_) {
        return {};
    }
    // Links show their whole string; the view cuts it in the middle.
    return item_->kind() == ClipboardContent::Kind::url ? item_->content.string()
                                                         : R::previewText(item_->content.string());
}

// Style, scale and line count come from the same R::textStyle result, so the three stay in step
// for an item.
QString ClipboardCardModel::textStyle() const {
    return item_ ? R::textStyle(*item_).style : QString();
}

// Without an item the scale is a neutral 1, and maxLines below likewise answers 1 rather than 0.
double ClipboardCardModel::textScale() const {
    return item_ ? R::textStyle(*item_).scale : 1;
}

int ClipboardCardModel::maxLines() const {
    return item_ ? R::textStyle(*item_).maxLines : 1;
}

QString ClipboardCardModel::linkLabel() const {
    return item_ && item_->kind() == ClipboardContent::Kind::url ? R::linkLabel(item_->content.string()) : QString();
}

// For a link, text() is the uncut string, so the middle is removed here, where the font and width
// are known.
QString ClipboardCardModel::fittedLink(const QFont& font, double width, int maxLines) const {
    return R::middleElided(text(), font, width, maxLines);
}

// An invalid QColor stands for "no colour". The smart value must be checked with isColor first,
// since std::get throws when the variant holds something else.
QColor ClipboardCardModel::swatchColor() const {
    if (!item_ || !item_->smart || !item_->smart->isColor()) {
        return {};
    }
    const ClipboardColor& color = std::get<ClipboardSmart::Color>(item_->smart->value).color;
    QColor result(color.red, color.green, color.blue);
    // Alpha is a fraction from 0 to 1 here, unlike the three whole-number channels, so it cannot
    // go into the constructor above as it is.
    result.setAlphaF(static_cast<float>(color.alpha));
    return result;
}

// Formats the colour in the notation its own source field names; empty when the item is not a
// colour.
QString ClipboardCardModel::swatchText() const {
    if (!item_ || !item_->smart || !item_->smart->isColor()) {
        return {};
    }
    const ClipboardColor& color = std::get<ClipboardSmart::Color>(item_->smart->value).color;
    return color.formatted(color.source);
}

// Thumbnails are looked up by item id in the service, which makes them after the item is recorded,
// so an image card can exist for a while without one.
bool ClipboardCardModel::hasThumbnail() const {
    return item_ && service() && service()->thumbnails().contains(item_->id);
}

QImage ClipboardCardModel::thumbnail() const {
    if (!hasThumbnail()) {
        return {};
    }
    // hasThumbnail has already established the item, the service and the map entry, which the
    // dereferences and at() here need.
    return service()->thumbnails().at(item_->id);
}

QString ClipboardCardModel::fileIcon() const {
    if (!item_ || item_->kind() != ClipboardContent::Kind::files) {
        return {};
    }
    // The first path alone picks the icon for a group of files; an empty list passes an empty path
    // on.
    const QStringList& paths = item_->content.paths();
    return R::fileIconName(paths.isEmpty() ? QString() : paths.front());
}

QString ClipboardCardModel::summary() const {
    return item_ ? item_->content.summary() : QString();
}

QString ClipboardCardModel::folderLine() const {
    return item_ ? R::folderLine(item_->content) : QString();
}

QString ClipboardCardModel::footerSymbol() const {
    return item_ ? R::footerSymbol(*item_) : QString();
}

// Ages the item against the snapshot date when one is set, which keeps the text fixed, and against
// the service's wall clock otherwise.
QString ClipboardCardModel::relativeTime() const {
    if (!item_ || !service()) {
        return {};
    }
    const QDateTime snapshot = NotchLook::shared().snapshotDate();
    // The wall clock counts seconds and Qt wants milliseconds: 12.5 becomes 12500.
    const QDateTime now = snapshot.isValid()
                              ? snapshot
                              : QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(service()->wallNow() * 1000));
    return R::relativeTime(item_->copiedAt, now);
}

bool ClipboardCardModel::pinned() const {
    return item_ && item_->isPinned;
}

QString ClipboardCardModel::pinSymbol() const {
    return R::pinSymbol(pinned());
}

QString ClipboardCardModel::pinLabel() const {
    return R::pinLabel(pinned());
}

// An image explains itself by its own details; for other kinds, and without an item, the text
// depends on whether pasting is possible.
QString ClipboardCardModel::help() const {
    if (item_ && item_->kind() == ClipboardContent::Kind::image) {
        return R::imageHelp(item_->content.imageInfo());
    }
    return R::pickHelp(canPaste());
}

// True while the service names this item as the one just copied; the service clears that id by a
// timer.
bool ClipboardCardModel::copied() const {
    return item_ && service() && service()->justCopiedID() == item_->id;
}

// The short title, the full title and performChip each ask R::chipAction for the same item, so the
// label matches the action that runs.
QString ClipboardCardModel::chipShortTitle() const {
    const std::optional<ClipboardSmartAction> action = item_ ? R::chipAction(*item_) : std::nullopt;
    return action ? shortTitle(*action) : QString();
}

QString ClipboardCardModel::chipTitle() const {
    const std::optional<ClipboardSmartAction> action = item_ ? R::chipAction(*item_) : std::nullopt;
    return action ? title(*action) : QString();
}

QString ClipboardCardModel::accessibleHint() {
    return L10n::string(QStringLiteral("Copies to the clipboard"));
}

// Depends on canPaste() as well as on the item, so the entries can differ for the same item.
QList<R::MenuEntry> ClipboardCardModel::menuEntries() const {
    return item_ ? R::cardMenu(*item_, canPaste()) : QList<R::MenuEntry>{};
}

QList<R::MenuEntry> ClipboardCardModel::actionEntries() const {
    return item_ ? R::cardActions(*item_, canPaste()) : QList<R::MenuEntry>{};
}

// Passes the Alt state on and leaves it to the service to decide what choosing the item means.
void ClipboardCardModel::pick(int modifiers) {
    if (item_ && service()) {
        service()->choose(*item_, altHeld(modifiers), false);
    }
}

void ClipboardCardModel::togglePin() {
    if (item_ && service()) {
        service()->togglePin(item_->id);
    }
}

// Works out the action again at the click; an item without a chip action makes this do nothing.
void ClipboardCardModel::performChip() {
    const std::optional<ClipboardSmartAction> action = item_ ? R::chipAction(*item_) : std::nullopt;
    if (action && service()) {
        service()->performSmartAction(*action, *item_);
    }
}

void ClipboardCardModel::copyBack() {
    if (item_ && service()) {
        service()->copyBack(*item_);
    }
}

// Carries out a menu or accessibility action by its id. Fixed ids are tried first, then smart
// actions by their prefix; an unknown id does nothing.
void ClipboardCardModel::trigger(const QString& id) {
    if (!item_ || !service()) {
        return;
    }
    // A copy: the service may change the history while acting.
    const ClipboardItem item = *item_;
    if (id == u"copy") {
        service()->copyBack(item);
    } else if (id == u"paste") {
        paste(item);
    } else if (id == u"open") {
        service()->open(item);
    } else if (id == u"pin") {
        service()->togglePin(item.id);
    } else if (id == u"delete") {
        service()->remove(item.id);
    } else if (const std::optional<ClipboardSmartAction> action = smartActionOf(id)) {
        service()->performSmartAction(*action, item);
    }
}

// --- Secret card --------------------------------------------------------------------------

ClipboardSecretCardModel::ClipboardSecretCardModel(QObject* parent) : ClipboardViewModel(parent) {}

// Same order as on the ordinary card: the item is looked up before the view is told to read again.
void ClipboardSecretCardModel::setItemId(const QString& id) {
    if (id == itemId_) {
        return;
    }
    itemId_ = id;
    rebuild();
    Q_EMIT changed();
}

void ClipboardSecretCardModel::rebuild() {
    item_ = findItem(itemId_);
}

// exists() comes first in each getter that reads item_->secret, because the dereference needs both
// the item and its secret.
bool ClipboardSecretCardModel::kept() const {
    return exists() && item_->secret->kept;
}

QString ClipboardSecretCardModel::masked() const {
    return exists() ? item_->secret->masked : QString();
}

QString ClipboardSecretCardModel::kindName() const {
    return exists() ? displayName(item_->secret->kind) : QString();
}

QString ClipboardSecretCardModel::help() const {
    return exists() ? R::secretHelp(*item_->secret, canPaste()) : QString();
}

QString ClipboardSecretCardModel::accessibleLabel() const {
    return exists() ? R::secretAccessibleLabel(*item_->secret) : QString();
}

// Needs only the item's id, so it checks item_ and not the secret.
bool ClipboardSecretCardModel::copied() const {
    return item_ && service() && service()->justCopiedID() == item_->id;
}

QList<R::MenuEntry> ClipboardSecretCardModel::menuEntries() const {
    return exists() ? R::secretMenu(*item_->secret, canPaste()) : QList<R::MenuEntry>{};
}

QList<R::MenuEntry> ClipboardSecretCardModel::actionEntries() const {
    return exists() ? R::secretActions(*item_->secret) : QList<R::MenuEntry>{};
}

// A click works only on a kept secret; on one that is not kept it does nothing.
void ClipboardSecretCardModel::click(int modifiers) {
    if (kept() && service()) {
        service()->choose(*item_, altHeld(modifiers), false);
    }
}

// Goes through trigger, as keep below does, so buttons and menu entries share one set of checks.
void ClipboardSecretCardModel::clearSecret() {
    trigger(QStringLiteral("clearSecret"));
}

void ClipboardSecretCardModel::keep() {
    trigger(QStringLiteral("keep"));
}

// Clearing and deleting work in either state, keeping only while the secret is not kept, and
// copying and pasting only once it is. An id that does not fit the state is ignored, even if an
// outdated menu sends it.
void ClipboardSecretCardModel::trigger(const QString& id) {
    if (!exists() || !service()) {
        return;
    }
    // Copied together with its kept flag, so both still describe the item as it was when a call
    // below changes the history.
    const ClipboardItem item = *item_;
    const bool isKept = item.secret->kept;
    if (id == u"clearSecret") {
        service()->clearSecret(item.id);
    } else if (id == u"keep" && !isKept) {
        service()->keepSecret(item.id);
    } else if (id == u"copy" && isKept) {
        service()->copyBack(item);
    } else if (id == u"paste" && isKept) {
        paste(item);
    } else if (id == u"delete") {
        service()->remove(item.id);
    }
}

}  // namespace orbly
