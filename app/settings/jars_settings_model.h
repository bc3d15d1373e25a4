#pragma once

#include "kit/notch/jar.h"
#include "kit/notch/jar_layout.h"
#include "kit/notch/notch_tab.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <optional>
#include <vector>

namespace orbly {

class SettingsStore;

// What the Jars tab shows and does. Nothing of the layout is kept here: every read parses
// the stored "jarLayout" again (the default layout when it does not parse), and every
// change applies one layout operation to that and writes the result at once. The jar
// options are read from and written to the settings store the same way.
class JarsSettingsModel : public QObject {
    Q_OBJECT
    // One map per jar in the layout's order: {jar, title, summary, symbol, enabled,
    // inPanel, inEars, showsChecks, showsPanel, showsEars, showsRecorder, panelEnabled,
    // switchEnabled, symbolColor, switchName}.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY layoutChanged)
    // [{raw, title}] of the panel's tabs, and the raw value of the one shown as chosen.
    Q_PROPERTY(QVariantList openOnOptions READ openOnOptions NOTIFY openOnChanged)
    Q_PROPERTY(QString openOn READ openOn WRITE chooseOpenOn NOTIFY openOnChanged)
    Q_PROPERTY(bool timerSound READ timerSound WRITE setTimerSound NOTIFY optionsChanged)
    Q_PROPERTY(bool includeAllDay READ includeAllDay WRITE setIncludeAllDay NOTIFY optionsChanged)
    Q_PROPERTY(bool clipboardHistory READ clipboardHistory WRITE setClipboardHistory NOTIFY optionsChanged)
    Q_PROPERTY(bool clipboardPersist READ clipboardPersist WRITE setClipboardPersist NOTIFY optionsChanged)
    Q_PROPERTY(QString clipboardRetention READ clipboardRetention WRITE setClipboardRetention NOTIFY optionsChanged)
    // [{raw, title}] in the retention choices' order.
    Q_PROPERTY(QVariantList retentionOptions READ retentionOptions CONSTANT)
    // The focus cycle's section (FocusSettingsModel) over the same store.
    Q_PROPERTY(QObject* focusSettings READ focusSettings CONSTANT)
public:
    // What one jar's row shows, from the layout alone.
    struct RowFacts {
        Jar jar = Jar::home;
        // The switches as the layout resolves them.
        JarState state;
        bool isLastTab = false;
        // The row of checkboxes: only while the jar is on, and never for jars that have
        // none of them.
        bool showsChecks = false;
        bool showsPanel = false;
        bool showsEars = false;
        bool showsRecorder = false;
        // The last tab in the panel can be neither switched off nor taken out.
        bool panelEnabled = true;
        bool switchEnabled = true;
        // The tile's symbol: the accent while on, faded white while off.
        QColor symbolColor;

        bool operator==(const RowFacts&) const = default;
    };

    // The "Open on" picker: the panel's tabs in order, and the tab shown as chosen.
    struct OpenOnChoice {
        std::vector<NotchTab> options;
        NotchTab selection = NotchTab::home;

        bool operator==(const OpenOnChoice&) const = default;
    };

    // The tile's background and the symbol's two colours: the notch's accent while on.
    static QColor tileColor() { return QColor(0, 0, 0); }
    static QColor enabledSymbolColor();
    static QColor disabledSymbolColor();

    // The stored layout, or the default layout when it does not parse.
    static JarLayout currentLayout(const SettingsStore& settings);
    static RowFacts rowFacts(const JarLayout& layout, Jar jar);
    // From the layout's panel tabs and the stored "defaultTab" (home when it names no tab).
    static OpenOnChoice openOnChoice(const JarLayout& layout, const std::optional<QString>& storedDefaultTab);

    // The focus cycle's section model is the productivity area's; null: no such section.
    explicit JarsSettingsModel(SettingsStore& settings, std::unique_ptr<QObject> focusSettings = nullptr,
                               QObject* parent = nullptr);
    ~JarsSettingsModel() override;

    QVariantList rows() const;
    QVariantList openOnOptions() const;
    QString openOn() const;
    // Stores a tab's raw value under "defaultTab"; any other text is ignored.
    void chooseOpenOn(const QString& raw);

    bool timerSound() const;
    void setTimerSound(bool on);
    bool includeAllDay() const;
    void setIncludeAllDay(bool on);
    bool clipboardHistory() const;
    void setClipboardHistory(bool on);
    bool clipboardPersist() const;
    void setClipboardPersist(bool on);
    // The retention in force (a stored text that names none counts as "24h").
    QString clipboardRetention() const;
    // Only the choices' raw values are stored.
    void setClipboardRetention(const QString& raw);
    QVariantList retentionOptions() const;
    QObject* focusSettings() const;

    // A row's switches, by the jar's raw value; an unknown jar changes nothing.
    Q_INVOKABLE void setEnabled(const QString& jar, bool on);
    Q_INVOKABLE void setInPanel(const QString& jar, bool on);
    Q_INVOKABLE void setInEars(const QString& jar, bool on);
    // A drag in the list: the rows at `sources` land in front of the row that stood at
    // `destination` (the row count puts them last).
    Q_INVOKABLE void move(const QVariantList& sources, int destination);

signals:
    void layoutChanged();
    void openOnChanged();
    void optionsChanged();

private:
    template <typename Change>
    void change(const QString& jar, Change&& apply);
    void store(const JarLayout& layout);
    void settingsChanged(const QStringList& keys);

    SettingsStore& settings_;
    std::unique_ptr<QObject> focusSettings_;
};

}  // namespace orbly
