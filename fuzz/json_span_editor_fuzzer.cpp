// Fuzzes the span-keeping JSON editor that changes other programs' files: splices that
// append to or cut from any container of a document, and Claude Code's settings editor
// (install, reinstall, uninstall) on the whole input. An edit that succeeds must leave
// every byte outside its span unchanged and give text that reads; an install followed
// by its uninstall must give the original bytes back.
//
// The first input byte picks a container, the second an element and the operation, the
// third the text of a new element; the rest is the document.

#include "fuzz/fuzz_support.h"
#include "kit/agents/claude_settings_editor.h"
#include "kit/agents/span_json.h"
#include "kit/foundation/qstring_text.h"

#include <QByteArray>
#include <QList>

#include <vector>

namespace {

using orbly::ClaudeSettingsEditor;
using orbly::JSONOut;
using orbly::JSONSpanValue;
using orbly::fuzz::require;

constexpr const char* kTarget = "json span editor fuzzer";

// Addresses one object or array by position rather than by pointer, so the same address can be
// followed again in the tree parsed after an edit. The level equals the path's length: 0 for the
// root, 1 for a container directly inside it.
struct Container {
    std::vector<qsizetype> path;  // item indices from the root
    int level = 0;
};

// Walks depth first and lists a container before those inside it; scalars add nothing. The path is
// one shared buffer, so each push needs its pop before the next sibling, and each entry keeps a
// copy. For {"a":[1,{}]} the paths are [], [0] and [0,1], with levels 0, 1 and 2.
void collect(const JSONSpanValue& value, std::vector<qsizetype>& path, std::vector<Container>& out) {
    if (const auto* object = value.object()) {
        out.push_back({path, static_cast<int>(path.size())});
        for (qsizetype i = 0; i < static_cast<qsizetype>(object->members.size()); ++i) {
            path.push_back(i);
            collect(object->members[static_cast<std::size_t>(i)].value, path, out);
            path.pop_back();
        }
    } else if (const auto* array = value.array()) {
        out.push_back({path, static_cast<int>(path.size())});
        for (qsizetype i = 0; i < static_cast<qsizetype>(array->elements.size()); ++i) {
            path.push_back(i);
            collect(array->elements[static_cast<std::size_t>(i)], path, out);
            path.pop_back();
        }
    }
}

// The path must come from a tree of the same shape down to the target, because neither the indices
// nor the container kind are checked. The result points into the root, which must outlive it.
const JSONSpanValue& follow(const JSONSpanValue& root, const std::vector<qsizetype>& path) {
    const JSONSpanValue* value = &root;
    for (const qsizetype i : path) {
        if (const auto* object = value->object()) {
            value = &object->members[static_cast<std::size_t>(i)].value;
        } else {
            value = &value->array()->elements[static_cast<std::size_t>(i)];
        }
    }
    return *value;
}

// The text of each item (a whole member for an object).
QList<QByteArray> itemTexts(const JSONSpanValue& container, QByteArrayView bytes) {
    QList<QByteArray> texts;
    if (const auto* object = container.object()) {
        for (const auto& member : object->members) {
            // Starting at the key keeps the key, the colon and the spacing around it in the
            // comparison. Commas and whitespace between items stay out, since an edit may change
            // those.
            texts.append(bytes.sliced(member.keyStart, member.value.end - member.keyStart).toByteArray());
        }
    } else if (const auto* array = container.array()) {
        for (const auto& element : array->elements) {
            texts.append(bytes.sliced(element.start, element.end - element.start).toByteArray());
        }
    }
    return texts;
}

JSONOut newValue(std::uint8_t choice) {
    switch (choice % 4) {
    // The byte is read as signed, so negative numbers occur too: 252 is a multiple of 4 and gives
    // -4.
    case 0: return JSONOut::integer(static_cast<std::int8_t>(choice));
    case 1: return JSONOut::string(QStringLiteral("a\"b\\c/\u00e9\U0001F600\t\n\x01"));
    case 2: return JSONOut::array({JSONOut::integer(1), JSONOut::object({})});
    default:
        // The key is repeated on purpose, so the edited text has to read with duplicate members.
        return JSONOut::object({{QStringLiteral("k"), JSONOut::array({})}, {QStringLiteral("k"), JSONOut::string({})}});
    }
}

void fuzzSplices(QByteArrayView bytes, std::uint8_t pick, std::uint8_t operation, std::uint8_t element) {
    const auto root = JSONSpanValue::parse(bytes);
    if (!root) {
        return;
    }
    std::vector<Container> containers;
    std::vector<qsizetype> path;
    collect(*root, path, containers);
    if (containers.empty()) {
        return;
    }
    // The empty list was ruled out above, so the modulo is defined. With 3 containers, a pick of 7
    // gives index 1.
    const Container& chosen = containers[pick % containers.size()];
    const JSONSpanValue& container = follow(*root, chosen.path);
    const orbly::JSONLayout layout = JSONSpanValue::detectLayout(*root, bytes);
    const QList<QByteArray> before = itemTexts(container, bytes);

    QByteArray edited = bytes.toByteArray();
    QList<QByteArray> expected = before;
    // The lowest bit chooses between appending and cutting; the cut takes its index from the
    // remaining bits.
    if (operation & 1) {
        const QString value = newValue(element).render(chosen.level + 1, layout);
        // An object needs a whole member, an array just the value. The document may already have a
        // "new" key, which is harmless here because items are compared by position.
        const QString text = container.isObject() ? JSONOut::escaped(QStringLiteral("new")) + QStringLiteral(": ") + value : value;
        const orbly::JSONSplice splice = container.appendSplice(text, chosen.level, layout);
        // Insertion goes in front of the byte at the offset, so end - 1 is the last valid place,
        // just before the closing bracket. For a root of "[1]" that is offset 2.
        require(splice.offset >= container.start && splice.offset < container.end, kTarget, "a splice outside its container");
        edited.insert(splice.offset, splice.text.toUtf8());
        expected.append(text.toUtf8());
    } else {
        if (before.isEmpty()) {
            return;
        }
        // With 3 items, an operation of 10 gives 5 % 3 = 2, the last item.
        const qsizetype index = (operation >> 1) % before.size();
        const orbly::JSONByteRange range = container.removalRange(index, chosen.level, layout, bytes);
        // The bounds are strict so that both brackets survive and something is cut. In "[1]" only
        // the range from 1 to 2 passes.
        require(range.start > container.start && range.start < range.end && range.end < container.end, kTarget,
                "a cut outside its container");
        edited.remove(range.start, range.end - range.start);
        expected.removeAt(index);
    }
    // The old spans no longer match the edited bytes, so the text is parsed anew. The chosen path
    // still holds, because the edit was inside that container and moved no item of its ancestors.
    const auto after = JSONSpanValue::parse(edited);
    require(after.has_value(), kTarget, "an edit gives text that does not read");
    require(itemTexts(follow(*after, chosen.path), edited) == expected, kTarget, "an edit changed another item");
}

// Whether `part` is `whole` with bytes taken out.
bool isSubsequence(QByteArrayView part, QByteArrayView whole) {
    // One greedy pass is enough: taking the earliest match for each byte never rules out a later
    // one. An empty part always passes.
    qsizetype j = 0;
    for (qsizetype i = 0; i < whole.size() && j < part.size(); ++i) {
        if (whole[i] == part[j]) {
            ++j;
        }
    }
    return j == part.size();
}

void fuzzSettingsEditor(const QByteArray& text, std::uint8_t choice) {
    // The second path has a space, an apostrophe and characters beyond ASCII, so the hook path has
    // to survive quoting and encoding.
    static const QString paths[] = {
        QStringLiteral("/usr/libexec/orbly/orbly-hook"),
        QStringLiteral("/home/zoë/it's here/\u00e9\U0001F600/orbly-hook"),
    };
    const QString& hookPath = paths[choice % 2];
    // Taken before installing, because the exact undo below is only required of a file that had no
    // entry to begin with.
    const auto status = ClaudeSettingsEditor::status(text, hookPath);

    const auto installed = ClaudeSettingsEditor::install(text, hookPath, std::nullopt);
    if (installed) {
        require(installed->newText.has_value(), kTarget, "an install without text");
        const QByteArray& result = *installed->newText;
        require(JSONSpanValue::parse(result).has_value(), kTarget, "an install gives text that does not read");
        require(ClaudeSettingsEditor::status(result, hookPath) == ClaudeSettingsEditor::Status::installed, kTarget,
                "an install is not installed");
        // Passing the first record back in must reproduce both the text and the record.
        const auto again = ClaudeSettingsEditor::install(result, hookPath, installed->record);
        require(again && *again == *installed, kTarget, "a second install changes the file");
        // A blank file is replaced by an object of its own; any other is only added to.
        const bool blank = orbly::text::trimmed(QString::fromUtf8(text)).isEmpty();
        if (status == ClaudeSettingsEditor::Status::notInstalled && !blank) {
            require(isSubsequence(text, result), kTarget, "an install changed the file's own bytes");
            const auto removed = ClaudeSettingsEditor::uninstall(result, installed->record);
            require(removed.has_value(), kTarget, "an install cannot be undone");
            // A result without text is accepted only if the record says the install created the
            // file.
            require(removed->newText == text || (!removed->newText && installed->record.createdFile), kTarget,
                    "install and uninstall do not give the file back");
        }
    }

    // Runs on the raw input without a record, so own entries have to be recognised from the text
    // alone.
    const auto removed = ClaudeSettingsEditor::uninstall(text, std::nullopt);
    if (removed && removed->newText) {
        require(isSubsequence(*removed->newText, text), kTarget, "an uninstall added bytes");
        require(JSONSpanValue::parse(*removed->newText).has_value(), kTarget, "an uninstall gives text that does not read");
        require(ClaudeSettingsEditor::status(removed->newText, hookPath) == ClaudeSettingsEditor::Status::notInstalled,
                kTarget, "an uninstall leaves an own entry");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orbly::fuzz::Input input(data, size);
    // These three reads must stay in this order and come before the rest, or saved inputs would
    // change their meaning.
    const std::uint8_t pick = input.byte();
    const std::uint8_t operation = input.byte();
    const std::uint8_t element = input.byte();
    const QByteArray document = input.rest().toByteArray();
    fuzzSplices(document, pick, operation, element);
    // The element byte is used again here, its parity choosing the hook path.
    fuzzSettingsEditor(document, element);
    return 0;
}
