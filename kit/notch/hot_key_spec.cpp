/*
 * Turns a key code and modifier bits into display text, a registration mask and a compact stored
 * form, and reads that form back. One table of key names, built on first use, serves both as the
 * display lookup and as the list of bindable keys, so validation depends on it too. Stored text is
 * split, parsed as strict numbers and then validated, and a failure at any stage yields nothing.
 */
#include "kit/notch/hot_key_spec.h"

#include "kit/foundation/l10n.h"

#include <QList>

#include <limits>

namespace orbly {
namespace {

// A decimal number of the given width: digits after at most one "+", or "-" before a
// value of zero; anything else, nothing.
template <typename Unsigned>
std::optional<Unsigned> parseUnsigned(QStringView text) {
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.sliced(1);
    }
    if (text.isEmpty()) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        // The limit is checked after each digit, so for the 8 and 16 bit types used here the 32
        // bit accumulator cannot wrap: it reaches at most 65535 * 10 + 9. For a byte, "256" grows
        // 2, 25, 256 and is refused at the last digit.
        value = value * 10 + static_cast<std::uint32_t>(c.unicode() - u'0');
        if (value > std::numeric_limits<Unsigned>::max()) {
            return std::nullopt;
        }
    }
    if (negative && value != 0) {
        return std::nullopt;
    }
    return static_cast<Unsigned>(value);
}

std::map<std::uint16_t, QString> buildKeyNames() {
    std::map<std::uint16_t, QString> names;
    // emplace leaves an existing entry alone, so if a code were listed twice the first name added
    // would stay.
    const auto add = [&names](std::uint16_t code, QString name) { names.emplace(code, std::move(name)); };
    const std::pair<char, std::uint16_t> letters[] = {
        {'A', 0},  {'B', 11}, {'C', 8},  {'D', 2},  {'E', 14}, {'F', 3},  {'G', 5},  {'H', 4},  {'I', 34},
        {'J', 38}, {'K', 40}, {'L', 37}, {'M', 46}, {'N', 45}, {'O', 31}, {'P', 35}, {'Q', 12}, {'R', 15},
        {'S', 1},  {'T', 17}, {'U', 32}, {'V', 9},  {'W', 13}, {'X', 7},  {'Y', 16}, {'Z', 6},
        {'0', 29}, {'1', 18}, {'2', 19}, {'3', 20}, {'4', 21}, {'5', 23}, {'6', 22}, {'7', 26}, {'8', 28},
        {'9', 25}, {'-', 27}, {'=', 24}, {'[', 33}, {']', 30}, {';', 41}, {'\'', 39}, {',', 43}, {'.', 47},
        {'/', 44}, {'\\', 42}, {'`', 50},
    };
    for (const auto& [name, code] : letters) {
        add(code, QString(QChar::fromLatin1(name)));
    }
    // The names Linux desktops write in a chord ("Ctrl+Alt+Left").
    add(49, L10n::string(QStringLiteral("Space")));
    add(36, QStringLiteral("Return"));
    add(48, QStringLiteral("Tab"));
    add(53, QStringLiteral("Esc"));
    add(51, QStringLiteral("Backspace"));
    add(123, QStringLiteral("Left"));
    add(124, QStringLiteral("Right"));
    add(125, QStringLiteral("Down"));
    add(126, QStringLiteral("Up"));
    // Position gives the number: index 0 (122) becomes F1 and index 11 (111) becomes F12, so the
    // order matters and the loop bound must match the length.
    const std::uint16_t functionKeys[] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};
    for (int i = 0; i < 12; ++i) {
        add(functionKeys[i], QStringLiteral("F") + QString::number(i + 1));
    }
    return names;
}

}  // namespace

QString HotKeyModifiers::displayPrefix() const {
    QString text;
    if (contains(control)) {
        text.append(QStringLiteral("Ctrl+"));
    }
    if (contains(option)) {
        text.append(QStringLiteral("Alt+"));
    }
    if (contains(shift)) {
        text.append(QStringLiteral("Shift+"));
    }
    if (contains(command)) {
        text.append(QStringLiteral("Super+"));
    }
    return text;
}

std::uint32_t HotKeyModifiers::carbonModifiers() const {
    std::uint32_t mask = 0;
    if (contains(control)) {
        mask |= 0x1000;
    }
    if (contains(option)) {
        mask |= 0x0800;
    }
    if (contains(shift)) {
        mask |= 0x0200;
    }
    if (contains(command)) {
        mask |= 0x0100;
    }
    return mask;
}

const std::map<std::uint16_t, QString>& HotKeySpec::keyNames() {
    static const std::map<std::uint16_t, QString> names = buildKeyNames();
    return names;
}

bool HotKeySpec::isValid() const {
    // Shift alone does not count: raw value 4 shares no bit with 1 | 2 | 8, while 5 (control and
    // shift) shares bit 1. One of the three is enough, hence the disjoint test rather than
    // contains.
    const bool hasRealModifier = !modifiers.isDisjointWith(HotKeyModifiers::control | HotKeyModifiers::option |
                                                           HotKeyModifiers::command);
    return hasRealModifier && keyNames().contains(keyCode);
}

QString HotKeySpec::displayString() const {
    const auto& names = keyNames();
    const auto name = names.find(keyCode);
    return modifiers.displayPrefix() + (name != names.end() ? name->second : QStringLiteral("?"));
}

QString HotKeySpec::storageString() const {
    return QString::number(modifiers.rawValue) + u':' + QString::number(keyCode);
}

std::optional<HotKeySpec> HotKeySpec::fromStorageString(QStringView text) {
    // Skipping empty parts means ":3::45:" still gives two pieces, while "3" or "3:45:1" is
    // refused.
    const QList<QStringView> pieces = text.split(u':', Qt::SkipEmptyParts);
    if (pieces.size() != 2) {
        return std::nullopt;
    }
    const auto raw = parseUnsigned<std::uint8_t>(pieces[0]);
    const auto code = parseUnsigned<std::uint16_t>(pieces[1]);
    if (!raw || !code) {
        return std::nullopt;
    }
    // Numbers that parse can still make an unusable shortcut: "4:45" has only shift, and "1:200"
    // names no key in the table.
    const HotKeySpec spec{*code, HotKeyModifiers{*raw}};
    if (!spec.isValid()) {
        return std::nullopt;
    }
    return spec;
}

}  // namespace orbly
