// Fuzzes the dictation library's readers: the bytes as dictionary.json, as history.json and
// as an imported word list in both formats. Besides the sanitizers' checks it asserts that
// a dictionary read keeps its rules (written forms normalised and not empty, one entry per
// word, distinct ids, at most 5000 entries of at most 12 spoken forms), that a history read
// is newest first with distinct ids and finite times, that both survive encoding and
// decoding (a dictionary after one round), and that an import's export reads back to the same words (but for
// the few the CSV form cannot carry).

#include "fuzz/fuzz_support.h"
#include "kit/dictation/dictation_history_codec.h"
#include "kit/dictation/dictionary_import.h"
#include "kit/dictation/personal_dictionary_codec.h"
#include "kit/foundation/qstring_text.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

namespace {

using orbly::fuzz::require;

constexpr const char* kTarget = "dictation library fuzzer";

void checkDictionary(const orbly::PersonalDictionary& dictionary) {
    require(dictionary.entries.size() <= orbly::PersonalDictionary::maxEntries, kTarget, "too many entries");
    QSet<QString> keys;
    std::set<orbly::Uuid> ids;
    for (const orbly::DictionaryEntry& entry : dictionary.entries) {
        require(!entry.written.isEmpty(), kTarget, "an empty written form");
        // A cut at 120 characters may leave one space at the end.
        const QStringView uncut = entry.written.endsWith(u' ') ? QStringView(entry.written).chopped(1)
                                                              : QStringView(entry.written);
        require(orbly::DictionaryEntry::isNormalized(uncut), kTarget, "a written form not normalised");
        require(entry.spokenForms.size() <= orbly::DictionaryEntry::maxSpokenForms, kTarget, "too many spoken forms");
        require(std::isfinite(entry.addedAt), kTarget, "a time that is not finite");
        require(!keys.contains(entry.matchKey()), kTarget, "one word twice");
        keys.insert(entry.matchKey());
        require(ids.insert(entry.id).second, kTarget, "one id twice");
    }
    // Reading normalises again, which drops a space a cut left: the second round settles.
    const auto roundTrip = [](const orbly::PersonalDictionary& value) {
        const auto encoded = orbly::PersonalDictionaryCodec::encode(value.entries);
        require(encoded.has_value(), kTarget, "a dictionary read does not encode");
        const auto decoded = orbly::PersonalDictionaryCodec::decode(*encoded);
        require(decoded.has_value(), kTarget, "an encoded dictionary does not read");
        return *decoded;
    };
    const orbly::PersonalDictionary once = roundTrip(dictionary);
    require(once.entries.size() == dictionary.entries.size(), kTarget, "a dictionary lost words through encoding");
    require(roundTrip(once) == once, kTarget, "a dictionary changes through encoding");
}

void checkHistory(const orbly::DictationHistory& history) {
    require(history.entries.size() <= orbly::DictationHistory::maxEntries, kTarget, "too many history entries");
    std::set<orbly::Uuid> ids;
    for (qsizetype i = 0; i < history.entries.size(); ++i) {
        const orbly::DictationHistoryEntry& entry = history.entries[i];
        require(std::isfinite(entry.date) && std::isfinite(entry.duration) && entry.duration >= 0, kTarget,
                "a date or duration out of range");
        require(i == 0 || history.entries[i - 1].date >= entry.date, kTarget, "history not newest first");
        require(ids.insert(entry.id).second, kTarget, "one history id twice");
    }
    const auto encoded = orbly::DictationHistoryCodec::encode(history);
    require(encoded.has_value(), kTarget, "a history read does not encode");
    const auto again = orbly::DictationHistoryCodec::decode(*encoded);
    require(again && *again == history, kTarget, "a history changes through encoding");
}

// Whether the export's CSV can carry the entry: a word read as a comment ("#…"), a spoken
// form holding the list separator "|", or a text that starts with an apostrophe before a
// formula character (read as the export's guard) does not come back as it was.
bool travelsThroughCSV(const orbly::DictionaryEntry& entry) {
    const auto guardLike = [](const QString& text) {
        return text.size() >= 2 && text[0] == u'\'' && QStringView(u"=+-@").contains(text[1]);
    };
    return !entry.written.isEmpty() && !entry.written.startsWith(u'#') && !guardLike(entry.written) &&
           !(entry.hasSpokenForms() && guardLike(entry.spokenForms.first())) &&
           std::none_of(entry.spokenForms.begin(), entry.spokenForms.end(),
                        [](const QString& form) { return form.contains(u'|'); });
}

void checkImport(const orbly::DictionaryImport::Result& result) {
    QList<orbly::DictionaryEntry> exported;
    for (const orbly::DictionaryEntry& entry : result.entries) {
        require(orbly::text::graphemeCount(entry.written) <= orbly::DictionaryEntry::maxWrittenLength, kTarget,
                "an imported word over 120 characters");
        if (travelsThroughCSV(entry)) {
            exported.append(entry);
        }
    }
    const auto back = orbly::DictionaryImport::parse(orbly::DictionaryImport::exportCSV(exported),
                                                     orbly::DictionaryImport::Format::csv, 0);
    require(back.skipped == 0 && back.entries.size() == exported.size(), kTarget, "an exported word did not come back");
    for (qsizetype i = 0; i < exported.size(); ++i) {
        require(back.entries[i].written == exported[i].written && back.entries[i].spokenForms == exported[i].spokenForms,
                kTarget, "an exported word came back changed");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto dictionary = orbly::PersonalDictionaryCodec::decode(bytes)) {
        checkDictionary(*dictionary);
    }
    if (const auto history = orbly::DictationHistoryCodec::decode(bytes)) {
        checkHistory(*history);
    }
    const QByteArray raw(bytes.data(), static_cast<qsizetype>(bytes.size()));
    for (const auto format : {orbly::DictionaryImport::Format::text, orbly::DictionaryImport::Format::csv}) {
        checkImport(orbly::DictionaryImport::parse(raw, format, 0));
    }
    return 0;
}
