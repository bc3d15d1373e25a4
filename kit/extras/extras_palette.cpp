/*
 * Builds command palette entries from localised tool names and from the user's snippets. Each tool
 * is tested on its own, so the order of the entries is the order of the tests and not that of the
 * set. The snippets come last because their number varies. Nothing is kept between calls, so a
 * change of tools or snippets shows only in a newly built list.
 */
#include "kit/extras/extras_palette.h"

#include "kit/foundation/l10n.h"

namespace orbly::ExtrasPalette {

namespace {

QString extrasText(const char* key) {
    return L10n::string(QStringLiteral("Extras"), QString::fromUtf8(key));
}

// The id serves twice, as the item's own id and as the command the item runs, so it is passed by
// reference while the other texts are moved into place.
PaletteItem entry(const QString& id, QString title, QString subtitle, const char* symbol, QStringList keywords) {
    return PaletteItem{id, std::move(title), std::move(subtitle), QString::fromUtf8(symbol),
                       NotchCommand::runExtension(id), std::move(keywords)};
}

}  // namespace

QList<PaletteItem> items(const std::set<ExtraTool>& enabledTools, const QList<Snippet>& snippets) {
    QList<PaletteItem> list;
    if (enabledTools.contains(ExtraTool::translate)) {
        // The keywords are not localised: the German, French and Spanish verbs are listed beside
        // the English words whatever the interface language.
        list.append(entry(ExtrasCommandID::translate, extrasText("Translate Selection"), extrasText("On this computer"),
                          "translate",
                          {QStringLiteral("translate"), QStringLiteral("language"), QStringLiteral("clipboard"),
                           QStringLiteral("übersetzen"), QStringLiteral("traduire"), QStringLiteral("traducir")}));
    }
    if (enabledTools.contains(ExtraTool::colorPicker)) {
        // The subtitle names hex whatever format is set.
        list.append(entry(ExtrasCommandID::color, extrasText("Pick Colour"), extrasText("Copies the hex code"),
                          "eyedropper",
                          {QStringLiteral("color"), QStringLiteral("colour"), QStringLiteral("picker"),
                           QStringLiteral("eyedropper"), QStringLiteral("hex"), QStringLiteral("sample")}));
    }
    if (enabledTools.contains(ExtraTool::systemStats)) {
        list.append(entry(ExtrasCommandID::stats, extrasText("System Stats"), extrasText("CPU, memory, network, disk"),
                          "gauge.with.dots.needle.50percent",
                          {QStringLiteral("cpu"), QStringLiteral("memory"), QStringLiteral("ram"),
                           QStringLiteral("network"), QStringLiteral("disk"), QStringLiteral("stats"),
                           QStringLiteral("monitor"), QStringLiteral("activity")}));
    }
    if (enabledTools.contains(ExtraTool::snippets)) {
        for (const Snippet& snippet : snippets) {
            // A body of only white space would give an entry with a blank subtitle.
            if (!snippet.hasContent()) {
                continue;
            }
            QStringList keywords{QStringLiteral("snippet")};
            // The keyword is optional, and an empty one would add a search term without text.
            if (!snippet.keyword.isEmpty()) {
                keywords.append(snippet.keyword);
            }
            list.append(entry(ExtrasCommandID::snippet(snippet.id), snippet.displayTitle(), snippet.preview(),
                              "text.quote", std::move(keywords)));
        }
    }
    return list;
}

}  // namespace orbly::ExtrasPalette
