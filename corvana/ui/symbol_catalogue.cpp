/*
 * Maps symbol names to the ligature names of an icon font through one compile-time table,
 * kSymbols, of name and glyph pairs. The table is ordered by symbol name, and the compiler checks
 * that order, because glyph finds its entry by binary search. contains asks glyph, while names
 * walks the same table, so a new row reaches all three functions at once. The array takes its
 * length from its rows, so no count needs updating. Nothing is built at start-up and nothing
 * changes at run time: the functions share only constant data and can be called in any order.
 */
#include "corvana/ui/symbol_catalogue.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace corvana::SymbolCatalogue {

namespace {

// Sorted by symbol name for a binary search.
constexpr std::array kSymbols = {
    std::pair<std::string_view, std::string_view>{"accessibility", "accessibility"},
    std::pair<std::string_view, std::string_view>{"airplayaudio", "airplay"},
    std::pair<std::string_view, std::string_view>{"airpods", "earbuds"},
    std::pair<std::string_view, std::string_view>{"airpodsmax", "headphones"},
    std::pair<std::string_view, std::string_view>{"airpodspro", "earbuds"},
    std::pair<std::string_view, std::string_view>{"alarm.fill", "alarm"},
    std::pair<std::string_view, std::string_view>{"app", "apps"},
    std::pair<std::string_view, std::string_view>{"app.dashed", "crop_square"},
    std::pair<std::string_view, std::string_view>{"app.fill", "apps"},
    std::pair<std::string_view, std::string_view>{"app.tuple.app", "view_column"},
    std::pair<std::string_view, std::string_view>{"arrow.counterclockwise", "undo"},
    std::pair<std::string_view, std::string_view>{"arrow.down", "arrow_downward"},
    std::pair<std::string_view, std::string_view>{"arrow.down.circle", "arrow_circle_down"},
    std::pair<std::string_view, std::string_view>{"arrow.down.circle.fill", "arrow_circle_down"},
    std::pair<std::string_view, std::string_view>{"arrow.down.right.and.arrow.up.left", "close_fullscreen"},
    std::pair<std::string_view, std::string_view>{"arrow.left.and.right.righttriangle.left.righttriangle.right", "swap_horiz"},
    std::pair<std::string_view, std::string_view>{"arrow.triangle.2.circlepath", "sync"},
    std::pair<std::string_view, std::string_view>{"arrow.up", "arrow_upward"},
    std::pair<std::string_view, std::string_view>{"arrow.up.bin", "unarchive"},
    std::pair<std::string_view, std::string_view>{"arrow.up.forward.app", "open_in_new"},
    std::pair<std::string_view, std::string_view>{"arrow.up.left.and.arrow.down.right", "open_in_full"},
    std::pair<std::string_view, std::string_view>{"backward.end.fill", "skip_previous"},
    std::pair<std::string_view, std::string_view>{"backward.fill", "fast_rewind"},
    std::pair<std::string_view, std::string_view>{"battery.0percent", "battery_0_bar"},
    std::pair<std::string_view, std::string_view>{"battery.100percent.bolt", "battery_charging_full"},
    std::pair<std::string_view, std::string_view>{"battery.25percent", "battery_2_bar"},
    std::pair<std::string_view, std::string_view>{"bell.fill", "notifications"},
    std::pair<std::string_view, std::string_view>{"bolt.fill", "bolt"},
    std::pair<std::string_view, std::string_view>{"brain.head.profile", "psychology"},
    std::pair<std::string_view, std::string_view>{"building.2", "apartment"},
    std::pair<std::string_view, std::string_view>{"cable.connector", "cable"},
    std::pair<std::string_view, std::string_view>{"calendar", "calendar_today"},
    std::pair<std::string_view, std::string_view>{"calendar.badge.exclamationmark", "event_busy"},
    std::pair<std::string_view, std::string_view>{"calendar.badge.plus", "event"},
    std::pair<std::string_view, std::string_view>{"camera", "photo_camera"},
    std::pair<std::string_view, std::string_view>{"capslock", "keyboard_capslock"},
    std::pair<std::string_view, std::string_view>{"capslock.fill", "keyboard_capslock"},
    std::pair<std::string_view, std::string_view>{"character.book.closed", "menu_book"},
    std::pair<std::string_view, std::string_view>{"checklist", "checklist"},
    std::pair<std::string_view, std::string_view>{"checkmark", "check"},
    std::pair<std::string_view, std::string_view>{"checkmark.circle", "check_circle_outline"},
    std::pair<std::string_view, std::string_view>{"checkmark.circle.fill", "check_circle"},
    std::pair<std::string_view, std::string_view>{"chevron.up", "expand_less"},
    std::pair<std::string_view, std::string_view>{"circle", "radio_button_unchecked"},
    std::pair<std::string_view, std::string_view>{"circle.dashed", "trip_origin"},
    std::pair<std::string_view, std::string_view>{"circle.fill", "circle"},
    std::pair<std::string_view, std::string_view>{"clock", "schedule"},
    std::pair<std::string_view, std::string_view>{"clock.arrow.circlepath", "history"},
    std::pair<std::string_view, std::string_view>{"computermouse.fill", "mouse"},
    std::pair<std::string_view, std::string_view>{"cup.and.saucer", "coffee"},
    std::pair<std::string_view, std::string_view>{"cup.and.saucer.fill", "coffee"},
    std::pair<std::string_view, std::string_view>{"curlybraces", "data_object"},
    std::pair<std::string_view, std::string_view>{"display", "desktop_windows"},
    std::pair<std::string_view, std::string_view>{"display.2", "monitor"},
    std::pair<std::string_view, std::string_view>{"doc", "description"},
    std::pair<std::string_view, std::string_view>{"doc.on.clipboard", "content_paste"},
    std::pair<std::string_view, std::string_view>{"doc.on.doc", "content_copy"},
    std::pair<std::string_view, std::string_view>{"doc.richtext", "article"},
    std::pair<std::string_view, std::string_view>{"doc.zipper", "folder_zip"},
    std::pair<std::string_view, std::string_view>{"dot.radiowaves.left.and.right", "sensors"},
    std::pair<std::string_view, std::string_view>{"eject.fill", "eject"},
    std::pair<std::string_view, std::string_view>{"ellipsis", "more_horiz"},
    std::pair<std::string_view, std::string_view>{"ellipsis.circle", "more"},
    std::pair<std::string_view, std::string_view>{"envelope", "mail"},
    std::pair<std::string_view, std::string_view>{"exclamationmark.circle", "error_outline"},
    std::pair<std::string_view, std::string_view>{"exclamationmark.shield.fill", "gpp_maybe"},
    std::pair<std::string_view, std::string_view>{"exclamationmark.triangle", "warning_amber"},
    std::pair<std::string_view, std::string_view>{"exclamationmark.triangle.fill", "warning"},
    std::pair<std::string_view, std::string_view>{"externaldrive.fill", "storage"},
    std::pair<std::string_view, std::string_view>{"eye", "visibility"},
    std::pair<std::string_view, std::string_view>{"eye.slash", "visibility_off"},
    std::pair<std::string_view, std::string_view>{"eyedropper", "colorize"},
    std::pair<std::string_view, std::string_view>{"film", "movie"},
    std::pair<std::string_view, std::string_view>{"fingerprint", "fingerprint"},
    std::pair<std::string_view, std::string_view>{"folder", "folder"},
    std::pair<std::string_view, std::string_view>{"folder.badge.plus", "create_new_folder"},
    std::pair<std::string_view, std::string_view>{"forward.end.fill", "skip_next"},
    std::pair<std::string_view, std::string_view>{"forward.fill", "fast_forward"},
    std::pair<std::string_view, std::string_view>{"gamecontroller.fill", "sports_esports"},
    std::pair<std::string_view, std::string_view>{"gauge.with.dots.needle.50percent", "speed"},
    std::pair<std::string_view, std::string_view>{"gearshape", "settings"},
    std::pair<std::string_view, std::string_view>{"gearshape.fill", "settings"},
    std::pair<std::string_view, std::string_view>{"globe", "language"},
    std::pair<std::string_view, std::string_view>{"gobackward", "replay_10"},
    std::pair<std::string_view, std::string_view>{"goforward", "forward_10"},
    std::pair<std::string_view, std::string_view>{"hammer", "build"},
    std::pair<std::string_view, std::string_view>{"headphones", "headphones"},
    std::pair<std::string_view, std::string_view>{"hifispeaker.fill", "speaker"},
    std::pair<std::string_view, std::string_view>{"house.fill", "home"},
    std::pair<std::string_view, std::string_view>{"info.circle", "info"},
    std::pair<std::string_view, std::string_view>{"key.fill", "vpn_key"},
    std::pair<std::string_view, std::string_view>{"keyboard", "keyboard"},
    std::pair<std::string_view, std::string_view>{"laptopcomputer", "laptop"},
    std::pair<std::string_view, std::string_view>{"lightbulb", "lightbulb"},
    std::pair<std::string_view, std::string_view>{"line.3.horizontal", "menu"},
    std::pair<std::string_view, std::string_view>{"link", "link"},
    std::pair<std::string_view, std::string_view>{"list.clipboard", "assignment"},
    std::pair<std::string_view, std::string_view>{"list.clipboard.fill", "assignment"},
    std::pair<std::string_view, std::string_view>{"lock.fill", "lock"},
    std::pair<std::string_view, std::string_view>{"lock.laptopcomputer", "lock"},
    std::pair<std::string_view, std::string_view>{"macwindow", "web_asset"},
    std::pair<std::string_view, std::string_view>{"magnifyingglass", "search"},
    std::pair<std::string_view, std::string_view>{"mappin.and.ellipse", "place"},
    std::pair<std::string_view, std::string_view>{"mic", "mic_none"},
    std::pair<std::string_view, std::string_view>{"mic.badge.xmark", "mic_off"},
    std::pair<std::string_view, std::string_view>{"mic.fill", "mic"},
    std::pair<std::string_view, std::string_view>{"mic.slash.fill", "mic_off"},
    std::pair<std::string_view, std::string_view>{"minus", "remove"},
    std::pair<std::string_view, std::string_view>{"minus.circle", "remove_circle_outline"},
    std::pair<std::string_view, std::string_view>{"music.note", "music_note"},
    std::pair<std::string_view, std::string_view>{"note.text", "sticky_note_2"},
    std::pair<std::string_view, std::string_view>{"paintpalette", "palette"},
    std::pair<std::string_view, std::string_view>{"pause.circle", "pause_circle_outline"},
    std::pair<std::string_view, std::string_view>{"pause.fill", "pause"},
    std::pair<std::string_view, std::string_view>{"pencil", "edit"},
    std::pair<std::string_view, std::string_view>{"person.2.wave.2", "groups"},
    std::pair<std::string_view, std::string_view>{"phone", "phone"},
    std::pair<std::string_view, std::string_view>{"phone.arrow.up.right", "phone_forwarded"},
    std::pair<std::string_view, std::string_view>{"phone.bubble", "phone_in_talk"},
    std::pair<std::string_view, std::string_view>{"phone.down", "call_end"},
    std::pair<std::string_view, std::string_view>{"photo", "image"},
    std::pair<std::string_view, std::string_view>{"photo.on.rectangle", "photo_library"},
    std::pair<std::string_view, std::string_view>{"pin", "push_pin"},
    std::pair<std::string_view, std::string_view>{"pin.fill", "push_pin"},
    std::pair<std::string_view, std::string_view>{"pin.slash.fill", "do_not_disturb_on"},
    std::pair<std::string_view, std::string_view>{"play.circle", "play_circle_outline"},
    std::pair<std::string_view, std::string_view>{"play.fill", "play_arrow"},
    std::pair<std::string_view, std::string_view>{"plus", "add"},
    std::pair<std::string_view, std::string_view>{"powerplug.fill", "power"},
    std::pair<std::string_view, std::string_view>{"quote.bubble", "format_quote"},
    std::pair<std::string_view, std::string_view>{"quote.bubble.fill", "format_quote"},
    std::pair<std::string_view, std::string_view>{"record.circle", "radio_button_checked"},
    std::pair<std::string_view, std::string_view>{"rectangle.and.hand.point.up.left.fill", "touch_app"},
    std::pair<std::string_view, std::string_view>{"rectangle.dashed", "highlight_alt"},
    std::pair<std::string_view, std::string_view>{"rectangle.topthird.inset.filled", "web"},
    std::pair<std::string_view, std::string_view>{"return", "keyboard_return"},
    std::pair<std::string_view, std::string_view>{"speaker.slash", "volume_off"},
    std::pair<std::string_view, std::string_view>{"speaker.slash.fill", "volume_off"},
    std::pair<std::string_view, std::string_view>{"speaker.wave.1.fill", "volume_mute"},
    std::pair<std::string_view, std::string_view>{"speaker.wave.2", "volume_down"},
    std::pair<std::string_view, std::string_view>{"speaker.wave.2.fill", "volume_down"},
    std::pair<std::string_view, std::string_view>{"speaker.wave.3.fill", "volume_up"},
    std::pair<std::string_view, std::string_view>{"square.and.arrow.up", "ios_share"},
    std::pair<std::string_view, std::string_view>{"square.and.pencil", "edit_note"},
    std::pair<std::string_view, std::string_view>{"square.grid.2x2", "grid_view"},
    std::pair<std::string_view, std::string_view>{"square.stack.3d.up", "layers"},
    std::pair<std::string_view, std::string_view>{"star", "star_border"},
    std::pair<std::string_view, std::string_view>{"star.fill", "star"},
    std::pair<std::string_view, std::string_view>{"stop.circle", "stop_circle"},
    std::pair<std::string_view, std::string_view>{"stop.fill", "stop"},
    std::pair<std::string_view, std::string_view>{"stopwatch", "timer"},
    std::pair<std::string_view, std::string_view>{"terminal", "terminal"},
    std::pair<std::string_view, std::string_view>{"text.alignleft", "format_align_left"},
    std::pair<std::string_view, std::string_view>{"text.bubble", "chat_bubble_outline"},
    std::pair<std::string_view, std::string_view>{"text.bubble.fill", "chat_bubble"},
    std::pair<std::string_view, std::string_view>{"text.insert", "input"},
    std::pair<std::string_view, std::string_view>{"text.quote", "format_quote"},
    std::pair<std::string_view, std::string_view>{"text.viewfinder", "document_scanner"},
    std::pair<std::string_view, std::string_view>{"timer", "timer"},
    std::pair<std::string_view, std::string_view>{"translate", "translate"},
    std::pair<std::string_view, std::string_view>{"trash", "delete"},
    std::pair<std::string_view, std::string_view>{"tray.and.arrow.down", "move_to_inbox"},
    std::pair<std::string_view, std::string_view>{"tray.full", "inbox"},
    std::pair<std::string_view, std::string_view>{"tray.full.fill", "inbox"},
    std::pair<std::string_view, std::string_view>{"tv", "tv"},
    std::pair<std::string_view, std::string_view>{"video", "videocam"},
    std::pair<std::string_view, std::string_view>{"video.fill", "videocam"},
    std::pair<std::string_view, std::string_view>{"video.slash.fill", "videocam_off"},
    std::pair<std::string_view, std::string_view>{"waveform", "graphic_eq"},
    std::pair<std::string_view, std::string_view>{"waveform.badge.mic", "keyboard_voice"},
    std::pair<std::string_view, std::string_view>{"waveform.slash", "mic_off"},
    std::pair<std::string_view, std::string_view>{"web.camera", "videocam"},
    std::pair<std::string_view, std::string_view>{"web.camera.fill", "videocam"},
    std::pair<std::string_view, std::string_view>{"xmark", "close"},
    std::pair<std::string_view, std::string_view>{"xmark.circle.fill", "cancel"},
};
// Stops the build when a row is out of place, since the binary search in glyph could otherwise
// miss names that are in the table. The order is by byte, not by meaning: a dot sorts before
// digits and letters, and a shorter name comes before a longer one that starts with it, so "app",
// "app.dashed", "app.fill" is right. Digits compare one by one, which puts
// "battery.100percent.bolt" ahead of "battery.25percent". Two rows with the same name also pass
// this check, and glyph would then return the first, so keep each name to one row.
static_assert(std::is_sorted(kSymbols.begin(), kSymbols.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; }));

}  // namespace

// The mapping goes one way and must be applied once. Several symbols may share a glyph, as
// "gearshape" and "gearshape.fill" both give "settings", so a glyph can't be turned back into its
// symbol. Some words are also both a symbol and a glyph with different meanings: "star.fill" gives
// "star", but passing "star" in again gives "star_border". Callers should therefore keep the
// symbol name and translate it only when drawing. Matching is exact, with no trimming and no
// change of case, so "Pin" is unknown although "pin" is in the table.
std::optional<QString> glyph(const QString& symbolName) {
    // The table holds narrow strings, so the UTF-16 name is converted once here rather than at
    // each comparison. The array needs a name of its own because the view below points into its
    // buffer; a view of a temporary would dangle as soon as the statement ended. Characters
    // outside ASCII become bytes that occur in no key, so such a name simply isn't found.
    const QByteArray key = symbolName.toUtf8();
    // The size is passed explicitly, so the view covers the whole name without a scan for a
    // terminator, and a zero byte inside the name counts as part of it instead of cutting it
    // short. An empty name gives a view of length zero, which the search handles like any other.
    const std::string_view wanted(key.constData(), std::size_t(key.size()));
    // Finds the first row whose name is not less than the wanted one, halving the range each time,
    // so fewer than 256 rows take about eight comparisons. That row is only a candidate: for
    // "pin.f" the search stops at "pin.fill", and for an empty name at the very first row,
    // "accessibility". A name greater than the last key, such as "zoom", gives end().
    const auto it = std::lower_bound(kSymbols.begin(), kSymbols.end(), wanted,
                                     [](const auto& entry, std::string_view name) {
                                         // This must be the same ordering that the static_assert
                                         // checks; changing one without the other would let the
                                         // build pass while lookups fail. The parameters differ in
                                         // type because lower_bound always passes the row first
                                         // and the searched value second, which allows a search by
                                         // name without making up a whole pair.
                                         return entry.first < name;
                                     });
    // The test for end() has to come first, since end() must not be dereferenced. The second test
    // turns "the place where the name would be" into "the name itself": without it "pin.f" would
    // be drawn with the glyph of "pin.fill". Both kinds of miss give the same empty result, so a
    // caller can't tell a misspelt name from one past the end of the table.
    if (it == kSymbols.end() || it->first != wanted) {
        return std::nullopt;
    }
    // Glyph names are plain ASCII, for which Latin-1 decoding is exact; a row with other
    // characters would need a different conversion here and in names. The length is given because
    // a string_view doesn't promise a terminating zero. The returned string holds its own copy of
    // the text.
    return QString::fromLatin1(it->second.data(), qsizetype(it->second.size()));
}

// Goes through glyph so that the two can't disagree about what is known. A caller that needs the
// glyph as well should call glyph once and test the result, because asking here first repeats the
// conversion and the search, and also builds a string that is thrown away.
bool contains(const QString& symbolName) {
    return glyph(symbolName).has_value();
}

// Returns the keys, not the glyphs, in table order, so the list runs from "accessibility" to
// "xmark.circle.fill" by byte value rather than by the rules of a language. Each name can be
// passed back to glyph and will be found, because ASCII text keeps the same bytes through both
// conversions. The list is built anew on each call and belongs to the caller, so changing it
// leaves the catalogue as it is.
QStringList names() {
    QStringList result;
    // The final length is known in advance, so the list's storage is allocated once instead of
    // growing while rows are appended.
    result.reserve(qsizetype(kSymbols.size()));
    for (const auto& entry : kSymbols) {
        result.append(QString::fromLatin1(entry.first.data(), qsizetype(entry.first.size())));
    }
    return result;
}

}  // namespace corvana::SymbolCatalogue
