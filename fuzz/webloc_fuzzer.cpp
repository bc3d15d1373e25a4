// Fuzzes the link-file reader: each input is read as a property list (XML or binary, as
// its first bytes decide) and, with "bplist00" put in front, as a binary one. Besides the
// sanitizers' checks it asserts that a link file written for any URL it returns reads
// back to the same URL.

#include "kit/shelf/property_list.h"
#include "kit/shelf/shelf_clipping.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "webloc fuzzer: %s\n", what);
        std::abort();
    }
}

void check(QByteArrayView bytes) {
    const auto text = orbly::PropertyList::topLevelString(bytes, u"URL");
    const auto url = orbly::ShelfClipping::readWebloc(bytes);
    require(!url || text, "a URL without its text");
    if (!text) {
        return;
    }
    // What we write for the text reads back to the same text.
    if (const auto written = orbly::PropertyList::xmlDictionary(u"URL", *text)) {
        require(orbly::PropertyList::topLevelString(*written, u"URL") == *text, "a written link file reads back differently");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    check(bytes);
    QByteArray binary("bplist00");
    binary.append(bytes);
    check(binary);
    return 0;
}
