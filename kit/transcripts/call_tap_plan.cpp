/*
 * Decides which processes a call transcript should listen to. plan gathers process ids from two
 * sources, the ids attributed to the call and the listed processes whose bundle identifier
 * CallTapTargets::matches to the call app, and leaves out this app in both. If nothing is
 * gathered, the source of the call picks the fallback. Identifiers are compared through idKey, so
 * both sides of a comparison must be folded the same way.
 */
#include "kit/transcripts/call_tap_plan.h"

#include "kit/foundation/qstring_text.h"

#include <algorithm>

namespace orbly {

namespace {

// Bundle identifiers compare by Unicode lower-casing followed by NFC.
QString idKey(QStringView bundleID) {
    return text::nfc(text::lowercased(bundleID));
}

// The dot test keeps look-alikes apart: "com.foo" covers "com.foo.helper" but not "com.foobar".
bool coversDotted(const QString& candidate, const QString& id) {
    return candidate == id || (candidate.startsWith(id) && candidate.size() > id.size() &&
                               candidate.at(id.size()) == QLatin1Char('.'));
}

CallTapPlan fallback(CallDetectionSource source) {
    switch (source) {
    case CallDetectionSource::callApp:
    case CallDetectionSource::huddle:
        return CallTapPlan::unavailable();
    case CallDetectionSource::browser:
    case CallDetectionSource::calendar:
    case CallDetectionSource::manual:
        return CallTapPlan::systemWideExcludingSelf();
    }
    return CallTapPlan::unavailable();
}

}  // namespace

bool CallTapPlan::operator==(const CallTapPlan& other) const {
    // The ids count only for the processes kind. Order matters here, and plan sorts its result so
    // that the same set of processes compares equal.
    return kind == other.kind && (kind != Kind::processes || processIDs == other.processIDs);
}

CallTapPlan CallTapPlan::plan(const CallContext& call, const std::vector<AudioProcessInfo>& processes,
                              std::int32_t ownPID, const std::optional<QString>& ownBundleID) {
    // Folded once for all comparisons. Without an own bundle identifier, only the process id keeps
    // this app out.
    const std::optional<QString> ownKey = ownBundleID ? std::optional(idKey(*ownBundleID)) : std::nullopt;
    const auto isOwnBundle = [&](const std::optional<QString>& bundleID) {
        return ownKey && bundleID && idKey(*bundleID) == *ownKey;
    };

    // pid → the first listed entry with it.
    QHash<std::int32_t, const AudioProcessInfo*> listed;
    listed.reserve(static_cast<qsizetype>(processes.size()));
    for (const auto& process : processes) {
        // QHash::insert replaces an existing value, so this test is what lets the first entry win.
        // The stored pointers refer into processes, which must stay unchanged while the hash is in
        // use.
        if (!listed.contains(process.pid)) {
            listed.insert(process.pid, &process);
        }
    }

    std::vector<std::int32_t> result;
    const auto add = [&](std::int32_t pid) {
        if (std::find(result.begin(), result.end(), pid) == result.end()) {
            result.push_back(pid);
        }
    };

    for (const std::int32_t pid : call.processIDs) {
        const auto it = listed.constFind(pid);
        // An attributed id that is no longer listed is dropped, since its process no longer owns
        // audio.
        if (it == listed.cend() || pid == ownPID || isOwnBundle((*it)->bundleID)) {
            continue;
        }
        add(pid);
    }

    if (call.appBundleID && !processes.empty()) {
        for (const auto& process : processes) {
            if (process.pid == ownPID || !process.bundleID || isOwnBundle(process.bundleID)) {
                continue;
            }
            if (CallTapTargets::matches(*process.bundleID, *call.appBundleID)) {
                // The same process may already have come in through the call's own ids; add drops
                // the repeat.
                add(process.pid);
            }
        }
    }

    if (result.empty()) {
        return fallback(call.source);
    }
    std::sort(result.begin(), result.end());
    return CallTapPlan::processes(std::move(result));
}

namespace CallTapTargets {

const QHash<QString, QStringList>& helperFamilies() {
    // Keys must be in the form idKey returns, because lookups use the folded app identifier; a key
    // with capitals would not be found. Entries may keep their usual spelling, as the readers fold
    // them.
    static const QHash<QString, QStringList> table = {
        {QStringLiteral("com.apple.safari"),
         {QStringLiteral("com.apple.WebKit.GPU"), QStringLiteral("com.apple.WebKit.WebContent")}},
        {QStringLiteral("com.apple.safaritechnologypreview"),
         {QStringLiteral("com.apple.WebKit.GPU"), QStringLiteral("com.apple.WebKit.WebContent")}},
        {QStringLiteral("com.apple.facetime"), {QStringLiteral("com.apple.avconferenced")}},
        {QStringLiteral("us.zoom.xos"), {QStringLiteral("us.zoom.")}},
        {QStringLiteral("org.mozilla.firefox"), {QStringLiteral("org.mozilla.plugincontainer")}},
        {QStringLiteral("org.mozilla.firefoxdeveloperedition"), {QStringLiteral("org.mozilla.plugincontainer")}},
    };
    return table;
}

QStringList bundleIDs(const QString& appBundleID) {
    QStringList ids{text::lowercased(appBundleID)};
    // An app without a row yields an empty list here, so the result is just its own identifier.
    for (const QString& entry : helperFamilies().value(idKey(appBundleID))) {
        ids.append(text::lowercased(entry));
    }
    return ids;
}

bool matches(const QString& candidate, const QString& appBundleID) {
    const QString c = idKey(candidate);
    const QString a = idKey(appBundleID);
    if (coversDotted(c, a)) {
        return true;
    }
    const auto row = helperFamilies().constFind(a);
    if (row == helperFamilies().cend()) {
        return false;
    }
    for (const QString& entry : *row) {
        const QString e = idKey(entry);
        // For "com.apple.Safari", the candidate "com.apple.WebKit.GPU" fails the dotted test above
        // and matches here. The entry "us.zoom." ends in a dot, so it takes whatever starts with
        // it.
        if (e.endsWith(QLatin1Char('.')) ? c.startsWith(e) : coversDotted(c, e)) {
            return true;
        }
    }
    return false;
}

}  // namespace CallTapTargets

}  // namespace orbly
