#pragma once

#include "app/shell/notch_view_model.h"
#include "kit/notch/jar_layout.h"
#include "kit/notch/notch_tab.h"
#include "kit/notch/tab_preferences.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <functional>
#include <vector>

namespace orbly {

class NotchActions;
class NotchOverlay;
class NotchViewModel;

// Everything the expanded panel's frame decides: the tab bar around the notch, the tab
// buttons, the header buttons, what the content area shows and the keyboard focus of the
// bar. ExpandedPanelView.qml draws what this says. Main thread only.
class ExpandedPanelModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* viewModel READ viewModelObject WRITE setViewModelObject NOTIFY viewModelChanged)
    Q_PROPERTY(QObject* overlay READ overlayObject WRITE setOverlayObject NOTIFY overlayChanged)
    Q_PROPERTY(QObject* actions READ actionsObject WRITE setActionsObject NOTIFY actionsChanged)
    Q_PROPERTY(double leftSpace READ leftSpace WRITE setLeftSpace NOTIFY changed)
    Q_PROPERTY(bool isPill READ isPill NOTIFY changed)
    Q_PROPERTY(QVariantList leftTabs READ leftTabs NOTIFY changed)
    Q_PROPERTY(QVariantList rightTabs READ rightTabs NOTIFY changed)
    Q_PROPERTY(bool iconOnly READ iconOnly NOTIFY changed)
    // The fixed width of the left group in the notch style.
    Q_PROPERTY(double availableWidth READ availableWidth NOTIFY changed)
    Q_PROPERTY(double sidePadding READ sidePadding NOTIFY changed)
    Q_PROPERTY(double topPadding READ topPadding NOTIFY changed)
    Q_PROPERTY(double headerSpacerMinimum READ headerSpacerMinimum NOTIFY changed)
    Q_PROPERTY(QVariantList headerButtons READ headerButtons NOTIFY changed)
    // "alert", "mirror", or the name of the tab to show.
    Q_PROPERTY(QString content READ content NOTIFY changed)
    Q_PROPERTY(bool tabsFocused READ tabsFocused NOTIFY focusChanged)
    Q_PROPERTY(bool focusFromKeyboard READ focusFromKeyboard NOTIFY focusChanged)
public:
    // Runs the task on a later turn of the main queue (after `seconds`).
    using Scheduler = std::function<void(double seconds, std::function<void()> task)>;

    struct TabGroups {
        std::vector<NotchTab> left;
        std::vector<NotchTab> right;
        bool operator==(const TabGroups&) const = default;
    };
    enum class Content { alert, mirror, tab };
    enum class Direction { left, right };
    struct HeaderButton {
        QString id;  // "teleprompter", "mirror", "settings"
        QString symbol;
        QString text;
        bool highlighted = false;
        bool operator==(const HeaderButton&) const = default;
    };

    static constexpr double pillSidePadding = 18;
    static constexpr double notchSidePadding = 22;
    static constexpr double slotWidth = 30;

    // The room before the notch for tabs (notch style).
    static double available(double leftSpace);
    static int slotCount(double leftSpace);
    static TabGroups tabGroups(const std::vector<NotchTab>& visible, bool pill, double leftSpace);
    static bool labelsFit(std::size_t count, bool pill, double leftSpace);
    static bool iconOnly(const TabGroups& groups, bool pill, double leftSpace);
    // Whether a tab button shows its title beside the symbol.
    static bool showsTitle(bool iconOnly, bool selected, std::size_t visibleCount);
    static double labelPadding(bool iconOnly, bool showsTitle);
    // The title, with " (Ctrl+n)" for the first nine visible tabs.
    static QString helpText(NotchTab tab, const TabPreferences& tabs);
    static QString symbol(NotchTab tab);
    static std::vector<HeaderButton> headerButtons(const JarLayout& jars, bool showMirrorButton, bool mirrorOn);
    static Content contentFor(bool timerAlert, bool mirrorOn);
    // The dim foreground's opacity.
    Q_INVOKABLE static double dimOpacity(bool highContrast) { return highContrast ? 0.8 : 0.56; }

    explicit ExpandedPanelModel(QObject* parent = nullptr);

    QObject* viewModelObject() const;
    void setViewModelObject(QObject* object);
    NotchViewModel* viewModel() const { return model_; }
    QObject* overlayObject() const;
    void setOverlayObject(QObject* object);
    QObject* actionsObject() const;
    void setActionsObject(QObject* object);
    double leftSpace() const { return leftSpace_; }
    void setLeftSpace(double value);

    bool isPill() const;
    TabGroups groups() const;
    QVariantList leftTabs() const;
    QVariantList rightTabs() const;
    bool iconOnly() const;
    double availableWidth() const { return available(leftSpace_); }
    double sidePadding() const { return isPill() ? pillSidePadding : notchSidePadding; }
    double topPadding() const { return isPill() ? 6 : 0; }
    double headerSpacerMinimum() const { return isPill() ? 12 : 8; }
    QVariantList headerButtons() const;
    QString content() const;
    // Whether the tab shows as selected: it is current, and no mirror or alert covers it.
    bool isSelected(NotchTab tab) const;

    bool tabsFocused() const { return tabsFocused_; }
    bool focusFromKeyboard() const { return focusFromKeyboard_; }

    // Selects a tab from the panel: a timer alert is dismissed first.
    void select(NotchTab tab);
    Q_INVOKABLE void select(const QString& tabName);
    Q_INVOKABLE void toggleMirror();
    // The arrow keys of the tab bar; true (handled) when there is a model.
    bool moveSelection(Direction direction);
    Q_INVOKABLE bool moveSelection(bool right) { return moveSelection(right ? Direction::right : Direction::left); }
    Q_INVOKABLE void focusTabs();
    Q_INVOKABLE void consumeFocusRequest();
    // The bar's focus as the view reports it.
    Q_INVOKABLE void setTabsFocused(bool focused);
    Q_INVOKABLE void pressHeaderButton(const QString& id);

    // Tests replace the main-queue turn.
    void setScheduler(Scheduler scheduler) { scheduler_ = std::move(scheduler); }
    // Where the settings button goes (the actions' settings window when unset).
    std::function<void()> showSettings;

Q_SIGNALS:
    void viewModelChanged();
    void overlayChanged();
    void actionsChanged();
    void changed();
    void focusChanged();
    // The view moves the keyboard focus to the tab bar.
    void focusTabsRequested();

private:
    QVariantList tabList(const std::vector<NotchTab>& tabs, bool iconOnly, bool forceIcons) const;
    void setFocusFromKeyboard(bool value);

    QPointer<NotchViewModel> model_;
    QPointer<NotchOverlay> overlay_;
    QPointer<NotchActions> actions_;
    std::vector<QMetaObject::Connection> modelConnections_;
    QMetaObject::Connection overlayConnection_;
    double leftSpace_ = 0;
    bool tabsFocused_ = false;
    bool focusFromKeyboard_ = false;
    Scheduler scheduler_;
};

}  // namespace orbly
