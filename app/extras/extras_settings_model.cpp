/*
 * Presents the extras settings to the settings page. The values live in the store and are read
 * afresh at each call, so the model keeps no copy that could go stale; the store's change signal
 * is passed on as the model's own. Only the list of target languages is built once, at
 * construction.
 */
#include "app/extras/extras_settings_model.h"

#include "app/extras/extras_card.h"
#include "app/extras/extras_snippet_list_model.h"
#include "app/shell/qml_ownership.h"
#include "kit/extras/translate_text.h"
#include "kit/foundation/icu_format.h"
#include "kit/foundation/settings_store.h"

#include <QLocale>

namespace orbly {

namespace {

// One row of a choice list: the value is what gets stored, the text is what the user sees.
QVariantMap item(const QString& value, const QString& text) {
    return {{QStringLiteral("value"), value}, {QStringLiteral("text"), text}};
}

// A stored value that is not among the rows gives -1, so no row is selected.
int indexOf(const QVariantList& items, const QString& value) {
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].toMap().value(QStringLiteral("value")).toString() == value) {
            return i;
        }
    }
    return -1;
}

}  // namespace

ExtrasSettingsModel::ExtrasSettingsModel(SettingsStore& settings, std::function<bool()> translationAvailable,
                                         ExtrasSnippetListModel* snippets, QObject* parent)
    : QObject(parent), settings_(settings), translationAvailable_(std::move(translationAvailable)) {
    // May be null here; the list can be set later, which lets it take this model as its parent.
    setSnippets(snippets);
    // An unset target reads as the same value as this first row, so targetIndex gives 0 for it.
    targetItems_.append(item(QString(), extrasString("System language")));
    for (const char16_t* code : TranslateText::targetLanguages) {
        const QString value = QString::fromUtf16(code);
        const QString name = IcuFormat::localeDisplayName(value, QLocale());
        // A language without a display name is listed by its code, so it can still be chosen.
        targetItems_.append(item(value, name.isEmpty() ? value : name));
    }
    connect(&settings_, &SettingsStore::changed, this, &ExtrasSettingsModel::changed);
}

bool ExtrasSettingsModel::tool(ExtraTool tool) const {
    return ExtrasDefaults::isEnabled(tool, settings_);
}

void ExtrasSettingsModel::setTool(ExtraTool tool, bool on) {
    settings_.setValue(enabledKey(tool), on);
}

bool ExtrasSettingsModel::useSelection() const {
    return settings_.boolValue(ExtrasDefaults::translateUseSelectionKey);
}

void ExtrasSettingsModel::setUseSelection(bool on) {
    settings_.setValue(ExtrasDefaults::translateUseSelectionKey, on);
}

// The validity test tells a missing key from a stored false.
bool ExtrasSettingsModel::pasteSnippets() const {
    // Registered true; a store without the registration reads the same.
    return settings_.value(ExtrasDefaults::snippetsPasteKey).isValid() ? settings_.boolValue(ExtrasDefaults::snippetsPasteKey)
                                                                        : true;
}

void ExtrasSettingsModel::setPasteSnippets(bool on) {
    settings_.setValue(ExtrasDefaults::snippetsPasteKey, on);
}

QString ExtrasSettingsModel::target() const {
    return settings_.stringValue(ExtrasDefaults::translateTargetKey).value_or(QString());
}

void ExtrasSettingsModel::setTarget(const QString& target) {
    settings_.setValue(ExtrasDefaults::translateTargetKey, target);
}

QString ExtrasSettingsModel::colorFormat() const {
    // The fallback is the first row of formatItems, so an unset format gives index 0.
    return settings_.stringValue(ExtrasDefaults::colorPickerFormatKey).value_or(QStringLiteral("hex"));
}

void ExtrasSettingsModel::setColorFormat(const QString& format) {
    settings_.setValue(ExtrasDefaults::colorPickerFormatKey, format);
}

int ExtrasSettingsModel::targetIndex() const {
    return indexOf(targetItems_, target());
}

QVariantList ExtrasSettingsModel::formatItems() const {
    // The three samples are one colour: 5A, 37 and E6 are 90, 55 and 230. For hsl, the lightness
    // is (230 + 55) / 510 = 56%, the saturation 175 / 225 = 78% and the hue 240 + 60 × 35 / 175 =
    // 252.
    return {item(QStringLiteral("hex"), QStringLiteral("#5A37E6")),
            item(QStringLiteral("rgb"), QStringLiteral("rgb(90, 55, 230)")),
            item(QStringLiteral("hsl"), QStringLiteral("hsl(252, 78%, 56%)"))};
}

int ExtrasSettingsModel::formatIndex() const {
    return indexOf(formatItems(), colorFormat());
}

bool ExtrasSettingsModel::translationAvailable() const {
    // Without a callback translation counts as unavailable.
    return translationAvailable_ && translationAvailable_();
}

QString ExtrasSettingsModel::translateDescription() const {
    return translationAvailable() ? extrasString("Translate copied text on this computer with apertium.")
                                  : extrasString("Needs apertium.");
}

void ExtrasSettingsModel::setSnippets(ExtrasSnippetListModel* snippets) {
    snippets_ = snippets;
}

QObject* ExtrasSettingsModel::snippets() const {
    return cppOwned(snippets_.data());
}

QString ExtrasSettingsModel::text(const QString& key) const {
    // The UTF-8 bytes are a temporary that lives until the call returns, so the pointer must not
    // be kept longer.
    return extrasString(key.toUtf8().constData());
}

// Makes the page read everything again although no setting changed. The availability of
// translation needs this: the store does not announce that apertium was installed in the meantime.
void ExtrasSettingsModel::shown() {
    emit changed();
}

// Does nothing until a callback is set, so the model also works without a hot key.
void ExtrasSettingsModel::suspendHotKey() {
    if (onSuspendHotKey) {
        onSuspendHotKey();
    }
}

void ExtrasSettingsModel::resumeHotKey() {
    if (onResumeHotKey) {
        onResumeHotKey();
    }
}

}  // namespace orbly
