/*
 * Answers two questions about the X server's current layout: which hot key code a keycode stands
 * for, and which languages the layout serves. Both go through connect(), which opens the
 * connection on first use and replaces it after an error. The language path asks XKB for the
 * active group, picks that group's entry from the layout and variant lists on the root window and
 * looks it up in the rules XML kept in rules_. The fake layout runs the same key conversion on a
 * map set by hand.
 */
#include "platform/input/keyboard_layout.h"

#include "platform/input/x11_key_table.h"

#include <QFile>
#include <QXmlStreamReader>

#include <unicode/uloc.h>
#include <xcb/xcb_keysyms.h>

// xkb.h names a field `explicit`, a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <utility>

namespace orbly::platform {

X11KeyboardLayout::X11KeyboardLayout(QByteArray displayName) : displayName_(std::move(displayName)) {}
X11KeyboardLayout::~X11KeyboardLayout() = default;

namespace {

// One configItem's languages and countries.
struct XkbItem {
    QString name;
    QStringList languages;
    QStringList countries;
};

// Reads a configItem whose start tag the reader is on.
XkbItem readConfigItem(QXmlStreamReader& reader) {
    XkbItem item;
    // readNextStartElement returns false at the end tag of the element it is in, so this loop
    // stops on configItem's own end tag and the caller's loop carries on with the next sibling.
    while (reader.readNextStartElement()) {
        if (reader.name() == u"name") {
            item.name = reader.readElementText().trimmed();
        } else if (reader.name() == u"languageList" || reader.name() == u"countryList") {
            const bool languages = reader.name() == u"languageList";
            while (reader.readNextStartElement()) {
                const QString code = reader.readElementText().trimmed();
                if (!code.isEmpty()) {
                    (languages ? item.languages : item.countries).append(code);
                }
            }
        } else {
            // Skipping the whole element keeps its children from being read as children of
            // configItem.
            reader.skipCurrentElement();
        }
    }
    return item;
}

// ICU's canonical form of an ISO 639 code: the two-letter code where there is one.
QString twoLetterLanguage(const QString& code) {
    char canonical[32] = {};
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray raw = code.toLower().toLatin1();
    const int32_t length = uloc_canonicalize(raw.constData(), canonical, sizeof canonical - 1, &status);
    // An ICU failure, such as a result too long for the buffer, falls back to the code as given,
    // in lower case.
    if (U_FAILURE(status) || length <= 0) {
        return code.toLower();
    }
    // ICU joins language, script and region with underscores; only the language part is kept.
    return QString::fromLatin1(canonical, length).section(QLatin1Char('_'), 0, 0).toLower();
}

}  // namespace

QStringList xkbLayoutLanguages(QStringView layout, QStringView variant, const QByteArray& rulesXML) {
    QXmlStreamReader reader(rulesXML);
    while (!reader.atEnd()) {
        // False means an end tag, the end of the text or a parse error. The loop then climbs one
        // level and goes on; atEnd() also turns true after an error, so broken text ends the
        // search.
        if (!reader.readNextStartElement()) {
            continue;
        }
        if (reader.name() != u"layout") {
            continue;
        }
        XkbItem base;
        std::optional<XkbItem> chosen;
        while (reader.readNextStartElement()) {
            if (reader.name() == u"configItem") {
                base = readConfigItem(reader);
            } else if (reader.name() == u"variantList" && base.name == layout && !variant.isEmpty()) {
                while (reader.readNextStartElement()) {
                    while (reader.readNextStartElement()) {
                        if (reader.name() != u"configItem") {
                            reader.skipCurrentElement();
                            continue;
                        }
                        XkbItem item = readConfigItem(reader);
                        if (item.name == variant) {
                            chosen = std::move(item);
                        }
                    }
                }
            } else {
                reader.skipCurrentElement();
            }
        }
        if (base.name != layout) {
            continue;
        }
        // Languages and countries fall back separately. A variant that lists "deu" but no country,
        // under a layout with country "CH", gives "de-CH".
        const QStringList languages = chosen && !chosen->languages.isEmpty() ? chosen->languages : base.languages;
        const QStringList countries = chosen && !chosen->countries.isEmpty() ? chosen->countries : base.countries;
        QStringList identifiers;
        for (const QString& language : languages) {
            QString identifier = twoLetterLanguage(language);
            if (!countries.isEmpty()) {
                identifier += QLatin1Char('-') + countries.first().toUpper();
            }
            // Two codes can shorten to the same language, so repeats are dropped and the first
            // position is kept.
            if (!identifiers.contains(identifier)) {
                identifiers.append(identifier);
            }
        }
        return identifiers;
    }
    return {};
}

// Keeps a working connection and replaces a missing or failed one. XKB has to be enabled anew on
// each connection, hence the reset of xkbReady_. When opening fails the old state stays, so the
// next call tries again.
bool X11KeyboardLayout::connect() {
    if (!connection_ || connection_->hasError()) {
        xkbReady_ = false;
        auto opened = X11Connection::open(displayName_);
        if (!opened) {
            return false;
        }
        connection_ = std::move(*opened);
    }
    return true;
}

QStringList X11KeyboardLayout::inputLanguages() {
    if (!connect()) {
        return {};
    }
    xcb_connection_t* c = connection_->get();
    // The server accepts other XKB requests only after UseExtension, so this comes before the
    // state request, once per connection.
    if (!xkbReady_) {
        XcbPointer<xcb_xkb_use_extension_reply_t> use(xcb_xkb_use_extension_reply(
            c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
        if (!use || !use->supported) {
            return {};
        }
        xkbReady_ = true;
    }
    XcbPointer<xcb_xkb_get_state_reply_t> state(
        xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD), nullptr));
    // Without a state reply the first group is assumed.
    const int group = state ? state->group : 0;
    // rules, model, layouts, variants, options: NUL-separated; layouts and variants are
    // comma lists with one entry per group.
    XcbPointer<xcb_get_property_reply_t> names(xcb_get_property_reply(
        c,
        xcb_get_property(c, 0, connection_->root(), connection_->atom("_XKB_RULES_NAMES"), XCB_ATOM_STRING, 0, 1024),
        nullptr));
    // A property that does not exist comes back with format 0 and ends here.
    if (!names || names->format != 8) {
        return {};
    }
    const QByteArray raw(static_cast<const char*>(xcb_get_property_value(names.get())),
                         xcb_get_property_value_length(names.get()));
    const QList<QByteArray> fields = raw.split('\0');
    if (fields.size() < 3) {
        return {};
    }
    // split keeps empty parts, so positions still match groups: layouts "us,de" with variants
    // ",nodeadkeys" and group 1 give "de" and "nodeadkeys".
    const QStringList layouts = QString::fromLatin1(fields[2]).split(QLatin1Char(','));
    const QStringList variants = fields.size() > 3 ? QString::fromLatin1(fields[3]).split(QLatin1Char(',')) : QStringList();
    if (group < 0 || group >= layouts.size()) {
        return {};
    }
    // A file that cannot be opened is stored as an empty array, so it is not tried again and later
    // lookups find no languages.
    if (!rules_) {
        QFile file(rulesPath);
        rules_ = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The variant list may be shorter than the layout list; a group beyond its end uses the
    // layout's own languages.
    return xkbLayoutLanguages(layouts[group].trimmed(), group < variants.size() ? variants[group].trimmed() : QString(),
                              *rules_);
}

std::optional<std::uint16_t> X11KeyboardLayout::hotKeyCode(std::uint32_t keycode) {
    // X keycodes fit in one byte. Without this check the cast below would wrap, and 294 would be
    // read as keycode 38.
    if (keycode == 0 || keycode > 255) {
        return std::nullopt;
    }
    if (!connect()) {
        return std::nullopt;
    }
    // A fresh table each time: the user may have switched layouts since the last key.
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_->get());
    if (!symbols) {
        return std::nullopt;
    }
    // Column 0 is the keysym without Shift, so the result does not depend on the modifiers held.
    const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(symbols, static_cast<xcb_keycode_t>(keycode), 0);
    xcb_key_symbols_free(symbols);
    return hotKeyCodeOfX11Key(static_cast<xcb_keycode_t>(keycode), keysym);
}

std::optional<std::uint16_t> FakeKeyboardLayout::hotKeyCode(std::uint32_t keycode) {
    if (keycode == 0 || keycode > 255) {
        return std::nullopt;
    }
    const auto found = unshiftedKeysyms.find(keycode);
    // A keycode missing from the map is passed on with keysym 0 (NoSymbol) rather than refused
    // here, so the conversion still sees the keycode.
    return hotKeyCodeOfX11Key(static_cast<xcb_keycode_t>(keycode), found == unshiftedKeysyms.end() ? 0 : found->second);
}

std::map<std::uint32_t, std::uint32_t> FakeKeyboardLayout::usLayout() {
    std::map<std::uint32_t, std::uint32_t> layout;
    for (const X11KeyRow& row : x11KeyTable()) {
        // X keycodes are evdev codes plus 8: evdev 30, the A key, is X keycode 38.
        layout[row.evdevCode + 8u] = row.keysym;
    }
    return layout;
}

}  // namespace orbly::platform
