#pragma once

#include "kit/extras/extras_defaults.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <functional>

namespace orbly {

class ExtrasSnippetListModel;
class SettingsStore;

// The extras' section of the settings: the four switches and their options, each bound
// to its settings key (shown from the store, written at once), the translate targets and
// colour formats to pick from, and the snippet list. Main thread only.
class ExtrasSettingsModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool translateOn READ translateOn WRITE setTranslateOn NOTIFY changed)
    Q_PROPERTY(bool colorOn READ colorOn WRITE setColorOn NOTIFY changed)
    Q_PROPERTY(bool statsOn READ statsOn WRITE setStatsOn NOTIFY changed)
    Q_PROPERTY(bool snippetsOn READ snippetsOn WRITE setSnippetsOn NOTIFY changed)
    Q_PROPERTY(bool useSelection READ useSelection WRITE setUseSelection NOTIFY changed)
    Q_PROPERTY(bool pasteSnippets READ pasteSnippets WRITE setPasteSnippets NOTIFY changed)
    Q_PROPERTY(QString target READ target WRITE setTarget NOTIFY changed)
    Q_PROPERTY(QString colorFormat READ colorFormat WRITE setColorFormat NOTIFY changed)
    // The picker's selection: -1 for a stored value no item has.
    Q_PROPERTY(int targetIndex READ targetIndex NOTIFY changed)
    Q_PROPERTY(int formatIndex READ formatIndex NOTIFY changed)
    // Items of {value, text}; the texts are shown verbatim.
    Q_PROPERTY(QVariantList targetItems READ targetItems CONSTANT)
    Q_PROPERTY(QVariantList formatItems READ formatItems CONSTANT)
    Q_PROPERTY(bool translationAvailable READ translationAvailable NOTIFY changed)
    Q_PROPERTY(QString translateDescription READ translateDescription NOTIFY changed)
    Q_PROPERTY(QObject* snippets READ snippets CONSTANT)
public:
    ExtrasSettingsModel(SettingsStore& settings, std::function<bool()> translationAvailable,
                        ExtrasSnippetListModel* snippets, QObject* parent = nullptr);

    bool translateOn() const { return tool(ExtraTool::translate); }
    bool colorOn() const { return tool(ExtraTool::colorPicker); }
    bool statsOn() const { return tool(ExtraTool::systemStats); }
    bool snippetsOn() const { return tool(ExtraTool::snippets); }
    void setTranslateOn(bool on) { setTool(ExtraTool::translate, on); }
    void setColorOn(bool on) { setTool(ExtraTool::colorPicker, on); }
    void setStatsOn(bool on) { setTool(ExtraTool::systemStats, on); }
    void setSnippetsOn(bool on) { setTool(ExtraTool::snippets, on); }
    bool useSelection() const;
    void setUseSelection(bool on);
    bool pasteSnippets() const;
    void setPasteSnippets(bool on);
    QString target() const;
    void setTarget(const QString& target);
    QString colorFormat() const;
    void setColorFormat(const QString& format);

    int targetIndex() const;
    int formatIndex() const;
    QVariantList targetItems() const { return targetItems_; }
    QVariantList formatItems() const;
    bool translationAvailable() const;
    QString translateDescription() const;
    QObject* snippets() const;
    void setSnippets(ExtrasSnippetListModel* snippets);

    // A text of the extras' table.
    Q_INVOKABLE QString text(const QString& key) const;
    // The section came on screen: what another window changed shows.
    Q_INVOKABLE void shown();
    // The settings' shortcut recorder silences the colour picker's chord while it records.
    Q_INVOKABLE void suspendHotKey();
    Q_INVOKABLE void resumeHotKey();
    std::function<void()> onSuspendHotKey;
    std::function<void()> onResumeHotKey;

Q_SIGNALS:
    void changed();

private:
    bool tool(ExtraTool tool) const;
    void setTool(ExtraTool tool, bool on);

    SettingsStore& settings_;
    std::function<bool()> translationAvailable_;
    QPointer<QObject> snippets_;
    QVariantList targetItems_;
};

}  // namespace orbly
