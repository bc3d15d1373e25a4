// Fuzzes the join-link finder over event texts: the input as notes, as a location and as
// an event's URL. Besides the sanitizers it checks that a found link is a valid web
// address with a host ("https", or "http" as written) or a Zoom app address, without
// trailing punctuation, and that finding a link in the found address gives that same
// link again.

#include "fuzz/fuzz_support.h"
#include "kit/calls/meeting_link.h"

namespace {

using orbly::MeetingLink;
using orbly::fuzz::require;

constexpr const char* kTarget = "meeting link fuzzer";

void checkLink(const std::optional<MeetingLink>& link) {
    if (!link) {
        return;
    }
    const QString scheme = link->url.scheme();
    require(scheme == u"https" || scheme == u"http" || scheme == u"zoommtg", kTarget, "a link of another scheme");
    // The app's own links are whatever follows "zoommtg://"; web links name their host.
    require(link->url.isValid() && (scheme == u"zoommtg" || !link->url.host().isEmpty()), kTarget,
            "a link without a valid address");
    const QString text = link->url.toString(QUrl::FullyEncoded);
    require(!text.endsWith(u'.') && !text.endsWith(u',') && !text.endsWith(u')'), kTarget,
            "trailing punctuation kept");
    const auto again = orbly::MeetingLinkDetector::detect(text);
    // Compared as text: QUrl keeps a "#" inside a fragment apart from its "%23" form.
    require(again.has_value() && again->provider == link->provider &&
                again->url.toString(QUrl::FullyEncoded) == text,
            kTarget, "a found link does not find itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto found = orbly::MeetingLinkDetector::detect(text);
    checkLink(found);
    checkLink(orbly::MeetingLinkDetector::link(QUrl(text), text, std::nullopt));
    const auto fromNotes = orbly::MeetingLinkDetector::link(std::nullopt, std::nullopt, text);
    require(fromNotes == found, kTarget, "the notes find another link than the text");
    return 0;
}
