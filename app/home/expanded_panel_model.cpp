/*
 * Works out what the expanded panel shows and carries out what its header is asked to do. Static
 * functions hold the layout rules on plain values; the members feed them the view model's state
 * and the measured left space, and pack the results into lists for QML. The view model's signals
 * are merged into changed(), so derived values are computed on reading instead of being stored.
 * Input goes back through select, toggleMirror and pressHeaderButton. Keyboard focus takes its own
 * path: an overlay request leads to focusTabs, which asks for focus on a later turn and records
 * that it came from the keyboard.
 */
#include "app/home/expanded_panel_model.h"

#include "app/home/key_event_recorder.h"
#include "app/shell/notch_actions.h"
#include "app/shell/notch_overlay.h"
#include "app/shell/notch_view_model.h"
#include "app/shell/panel_keyboard.h"
#include "kit/foundation/l10n.h"
#include "kit/notch/notch_command.h"

#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <climits>
#include <cmath>

namespace orbly {

namespace {

const QString teleprompterCommand = QStringLiteral("callnotes.prompter");

}  // namespace

// Space smaller than the padding counts as none instead of going negative.
double ExpandedPanelModel::available(double leftSpace) {
    return std::max(0.0, leftSpace - notchSidePadding - 10);
}

// At least one slot is reported even with no space, so the group before the notch keeps a tab
// whenever there is one.
int ExpandedPanelModel::slotCount(double leftSpace) {
    const double count = std::floor((available(leftSpace) + 4) / slotWidth);
    // A huge or broken space still gives a count an int holds.
    return std::isfinite(count) ? int(std::clamp(count, 1.0, double(INT_MAX))) : 1;
}

// A pill has no split, so its tabs all stay in the left group. Otherwise the first slots are
// filled in order and the rest move right: six tabs with four slots give four and two. Joining
// left and right always restores the visible order.
ExpandedPanelModel::TabGroups ExpandedPanelModel::tabGroups(const std::vector<NotchTab>& visible, bool pill,
                                                            double leftSpace) {
    if (pill) {
        return {visible, {}};
    }
    const std::size_t count = std::size_t(slotCount(leftSpace));
    if (count < visible.size()) {
        return {std::vector<NotchTab>(visible.begin(), visible.begin() + std::ptrdiff_t(count)),
                std::vector<NotchTab>(visible.begin() + std::ptrdiff_t(count), visible.end())};
    }
    return {visible, {}};
}

bool ExpandedPanelModel::labelsFit(std::size_t count, bool pill, double leftSpace) {
    // One or two tabs all carry titles, at 90 each, so two need 180. From three on, showsTitle
    // gives a title only to the selected tab: three need 2 × 30 + 80 = 140, which is less than two
    // need.
    const double needed = count < 3 ? double(count) * 90 : double(count - 1) * 30 + 80;
    const double room = std::max(0.0, leftSpace - (pill ? pillSidePadding : notchSidePadding) - 10);
    return room >= needed;
}

// A pill goes by number alone, with icons from five tabs on. Beside a notch, a single tab pushed
// to the right group is enough to turn titles off, and so are labels that do not fit.
bool ExpandedPanelModel::iconOnly(const TabGroups& groups, bool pill, double leftSpace) {
    if (pill) {
        return groups.left.size() + groups.right.size() >= 5;
    }
    return !groups.right.empty() || !labelsFit(groups.left.size(), pill, leftSpace);
}

bool ExpandedPanelModel::showsTitle(bool iconOnly, bool selected, std::size_t visibleCount) {
    return !iconOnly && (selected || visibleCount < 3);
}

double ExpandedPanelModel::labelPadding(bool iconOnly, bool showsTitle) {
    return iconOnly ? 6 : (showsTitle ? 9 : 7);
}

QString ExpandedPanelModel::helpText(NotchTab tab, const TabPreferences& tabs) {
    // Ctrl+1…9 stand for the panel's Command+number.
    if (const auto number = tabs.numberFor(tab)) {
        return title(tab) + QStringLiteral(" (Ctrl+") + QString::number(*number) + QStringLiteral(")");
    }
    return title(tab);
}

QString ExpandedPanelModel::symbol(NotchTab tab) {
    return NotchActions::symbol(tab);
}

// The order of the list is the order of the buttons: the optional ones first, settings always
// last. The ids must match the strings pressHeaderButton compares, otherwise a button does
// nothing.
std::vector<ExpandedPanelModel::HeaderButton> ExpandedPanelModel::headerButtons(const JarLayout& jars,
                                                                                bool showMirrorButton,
                                                                                bool mirrorOn) {
    std::vector<HeaderButton> buttons;
    if (jars.isEnabled(Jar::callNotes)) {
        buttons.push_back({QStringLiteral("teleprompter"), QStringLiteral("text.alignleft"),
                           L10n::string(QStringLiteral("Teleprompter")), false});
    }
    if (showMirrorButton) {
        buttons.push_back({QStringLiteral("mirror"),
                           mirrorOn ? QStringLiteral("web.camera.fill") : QStringLiteral("web.camera"),
                           L10n::string(mirrorOn ? QStringLiteral("Hide Mirror") : QStringLiteral("Show Mirror")),
                           mirrorOn});
    }
    buttons.push_back({QStringLiteral("settings"), QStringLiteral("gearshape.fill"),
                       L10n::string(QStringLiteral("Settings")), false});
    return buttons;
}

// An alert outranks the mirror, and the mirror outranks the tab.
ExpandedPanelModel::Content ExpandedPanelModel::contentFor(bool timerAlert, bool mirrorOn) {
    if (timerAlert) {
        return Content::alert;
    }
    return mirrorOn ? Content::mirror : Content::tab;
}

ExpandedPanelModel::ExpandedPanelModel(QObject* parent) : QObject(parent) {
    // Seconds are rounded to whole milliseconds, so 0.1 becomes 100. A delay of 0 still waits for
    // the event loop instead of running the task inside the call.
    scheduler_ = [this](double seconds, std::function<void()> task) {
        QTimer::singleShot(int(std::lround(seconds * 1000)), this, std::move(task));
    };
    // The recorder must see the events before any focus change asks about them.
    KeyEventRecorder::shared();
}

QObject* ExpandedPanelModel::viewModelObject() const {
    return model_.data();
}

void ExpandedPanelModel::setViewModelObject(QObject* object) {
    auto* model = qobject_cast<NotchViewModel*>(object);
    if (model == model_) {
        return;
    }
    // The former model's signals must be cut before the new ones are joined, or changes in a model
    // no longer shown would keep triggering changed().
    for (const auto& connection : modelConnections_) {
        disconnect(connection);
    }
    modelConnections_.clear();
    model_ = model;
    if (model) {
        for (auto signal : {&NotchViewModel::tabChanged, &NotchViewModel::tabsChanged,
                            &NotchViewModel::showMirrorButtonChanged, &NotchViewModel::jarsChanged,
                            &NotchViewModel::mirrorOnChanged, &NotchViewModel::timerAlertChanged,
                            &NotchViewModel::geometryChanged}) {
            modelConnections_.push_back(connect(model, signal, this, &ExpandedPanelModel::changed));
        }
    }
    // Both signals are needed: the model itself is new, and so is everything derived from it.
    Q_EMIT viewModelChanged();
    Q_EMIT changed();
}

QObject* ExpandedPanelModel::overlayObject() const {
    return overlay_.data();
}

void ExpandedPanelModel::setOverlayObject(QObject* object) {
    auto* overlay = qobject_cast<NotchOverlay*>(object);
    if (overlay == overlay_) {
        return;
    }
    // Only one overlay is followed at a time. A request already pending on the new one is not
    // taken here; that is left to consumeFocusRequest.
    disconnect(overlayConnection_);
    overlay_ = overlay;
    if (overlay) {
        overlayConnection_ = connect(overlay, &NotchOverlay::focusRequestChanged, this,
                                     &ExpandedPanelModel::consumeFocusRequest);
    }
    Q_EMIT overlayChanged();
}

QObject* ExpandedPanelModel::actionsObject() const {
    return actions_.data();
}

void ExpandedPanelModel::setActionsObject(QObject* object) {
    auto* actions = qobject_cast<NotchActions*>(object);
    if (actions == actions_) {
        return;
    }
    actions_ = actions;
    Q_EMIT actionsChanged();
}

void ExpandedPanelModel::setLeftSpace(double value) {
    // NaN and infinite values become 0, as do negative ones. Besides keeping the layout finite,
    // this makes the comparison below work, since a stored NaN would differ from itself and emit
    // on every call.
    const double space = std::isfinite(value) ? std::max(0.0, value) : 0.0;
    if (space == leftSpace_) {
        return;
    }
    leftSpace_ = space;
    Q_EMIT changed();
}

bool ExpandedPanelModel::isPill() const {
    return model_ && model_->isPill();
}

ExpandedPanelModel::TabGroups ExpandedPanelModel::groups() const {
    if (!model_) {
        return {};
    }
    return tabGroups(model_->tabs().visible, isPill(), leftSpace_);
}

bool ExpandedPanelModel::iconOnly() const {
    return iconOnly(groups(), isPill(), leftSpace_);
}

// While the mirror or an alert covers the tab's content no tab counts as selected, so with three
// or more tabs no title shows either.
bool ExpandedPanelModel::isSelected(NotchTab tab) const {
    return model_ && model_->tab() == tab && !model_->mirrorOn() && !model_->timerAlert();
}

QVariantList ExpandedPanelModel::tabList(const std::vector<NotchTab>& tabs, bool barIconOnly, bool forceIcons) const {
    QVariantList list;
    if (!model_) {
        return list;
    }
    const auto& visible = model_->tabs().visible;
    for (const NotchTab tab : tabs) {
        const bool selected = isSelected(tab);
        // The count is that of all visible tabs, not of the group passed in, so a short group does
        // not gain titles just because it holds fewer than three.
        const bool titled = showsTitle(barIconOnly || forceIcons, selected, visible.size());
        list.append(QVariantMap{
            {QStringLiteral("tab"), toString(tab)},
            {QStringLiteral("title"), title(tab)},
            {QStringLiteral("symbol"), symbol(tab)},
            {QStringLiteral("selected"), selected},
            {QStringLiteral("showsTitle"), titled},
            {QStringLiteral("help"), helpText(tab, model_->tabs())},
            {QStringLiteral("padding"), labelPadding(barIconOnly || forceIcons, titled)},
        });
    }
    return list;
}

QVariantList ExpandedPanelModel::leftTabs() const {
    return tabList(groups().left, iconOnly(), false);
}

QVariantList ExpandedPanelModel::rightTabs() const {
    // The group after the notch always shows icons.
    return tabList(groups().right, iconOnly(), true);
}

QVariantList ExpandedPanelModel::headerButtons() const {
    QVariantList list;
    if (!model_) {
        return list;
    }
    for (const auto& button : headerButtons(model_->jars(), model_->showMirrorButton(), model_->mirrorOn())) {
        list.append(QVariantMap{{QStringLiteral("id"), button.id},
                                {QStringLiteral("symbol"), button.symbol},
                                {QStringLiteral("text"), button.text},
                                {QStringLiteral("highlighted"), button.highlighted}});
    }
    return list;
}

QString ExpandedPanelModel::content() const {
    if (!model_) {
        return {};
    }
    // Only the tab case leaves the switch, and the tab's own name is then returned.
    switch (contentFor(model_->timerAlert() != nullptr, model_->mirrorOn())) {
    case Content::alert:
        return QStringLiteral("alert");
    case Content::mirror:
        return QStringLiteral("mirror");
    case Content::tab:
        break;
    }
    return toString(model_->tab());
}

// Choosing a tab also dismisses a running alert. The alert is cleared before onDismissAlert runs,
// so that callback already finds it gone, and the tab is set last.
void ExpandedPanelModel::select(NotchTab tab) {
    if (!model_) {
        return;
    }
    if (model_->timerAlert()) {
        model_->setTimerAlert(nullptr);
        model_->onDismissAlert();
    }
    model_->setTab(tab);
}

void ExpandedPanelModel::select(const QString& tabName) {
    // A name that matches no tab is ignored and the selection stays as it is.
    if (const auto tab = notchTabFromString(tabName)) {
        select(*tab);
    }
}

void ExpandedPanelModel::toggleMirror() {
    if (!model_) {
        return;
    }
    // Read before the setter, because mirrorOnDidChange is given the old value.
    const bool previous = model_->mirrorOn();
    model_->setMirrorOn(!previous);
    model_->mirrorOnDidChange(previous);
}

bool ExpandedPanelModel::moveSelection(Direction direction) {
    if (!model_) {
        return false;
    }
    const TabPreferences& tabs = model_->tabs();
    const NotchTab next = direction == Direction::left ? tabs.previous(model_->tab()) : tabs.next(model_->tab());
    // The keyboard mark is set before the selection, so listeners told of the new tab already see
    // where the move came from. The result is false only without a model; a move that ends on the
    // same tab still counts as handled.
    setFocusFromKeyboard(true);
    select(next);
    return true;
}

void ExpandedPanelModel::focusTabs() {
    if (!model_) {
        return;
    }
    // True when the tab's own content is showing. With the mirror or an alert in front, the two
    // exceptions below do not apply and the bar takes the focus.
    const bool plain = !model_->mirrorOn() && !model_->timerAlert();
    if (plain && model_->tab() == NotchTab::clipboard) {
        // The clipboard's search field takes the cursor instead of the bar.
        if (actions_ && actions_->keyboard()) {
            actions_->keyboard()->focusTextField(0.1);
        }
        return;
    }
    if (plain && model_->tab() == NotchTab::scratchpad) {
        // The notes view takes focus from the request itself.
        return;
    }
    setFocusFromKeyboard(true);
    // The guarded pointer lets the task run harmlessly after the model is gone, whatever the
    // scheduler does with it.
    QPointer<ExpandedPanelModel> self(this);
    scheduler_(0, [self] {
        if (self) {
            Q_EMIT self->focusTabsRequested();
            self->setTabsFocused(true);
        }
    });
}

void ExpandedPanelModel::consumeFocusRequest() {
    if (overlay_ && overlay_->takeFocusPending()) {
        focusTabs();
    }
}

// Losing focus clears the keyboard mark. Gaining it during a key press sets the mark, while any
// other gain leaves it alone, so the mark focusTabs sets beforehand survives its delayed call. The
// field is written directly here so that focusChanged goes out once for both values.
void ExpandedPanelModel::setTabsFocused(bool focused) {
    if (focused == tabsFocused_) {
        return;
    }
    tabsFocused_ = focused;
    if (!focused) {
        focusFromKeyboard_ = false;
    } else if (KeyEventRecorder::shared().currentIsKeyPress()) {
        focusFromKeyboard_ = true;
    }
    Q_EMIT focusChanged();
}

void ExpandedPanelModel::setFocusFromKeyboard(bool value) {
    if (value != focusFromKeyboard_) {
        focusFromKeyboard_ = value;
        Q_EMIT focusChanged();
    }
}

// An unknown id does nothing.
void ExpandedPanelModel::pressHeaderButton(const QString& id) {
    if (id == QLatin1String("mirror")) {
        toggleMirror();
    } else if (id == QLatin1String("teleprompter")) {
        // Nothing until the notch has a model and a host; the shell beeps when no
        // feature runs the command.
        if (actions_ && actions_->isReady()) {
            actions_->perform(NotchCommand::runExtension(teleprompterCommand));
        }
    } else if (id == QLatin1String("settings")) {
        // A handler set on this model takes precedence; the actions' collaborator is called only
        // when there is none, so settings are not opened twice.
        if (showSettings) {
            showSettings();
        } else if (actions_ && actions_->collaborators().showSettings) {
            actions_->collaborators().showSettings();
        }
    }
}

}  // namespace orbly
