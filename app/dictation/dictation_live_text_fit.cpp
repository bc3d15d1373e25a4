/*
 * Cuts live text at its head until it fits a number of lines, and measures how many lines a text
 * wraps into. The fit takes the measuring as a function, so the search itself depends on no font
 * or width. Final and volatile parts are searched as one joined body and split again afterwards,
 * which lets a caller style them separately.
 */
#include "app/dictation/dictation_live_text_fit.h"

#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <vector>

namespace orbly {

namespace {

const QString kEllipsis = QStringLiteral("\u2026");

// Shared by all the code that joins the two parts or computes offsets, so positions and text agree
// on whether the space exists.
QString separator(const QString& final, const QString& volatileText) {
    return !final.isEmpty() && !volatileText.isEmpty() ? QStringLiteral(" ") : QString();
}

// Every place between two characters (grapheme clusters), the ends included.
std::vector<qsizetype> graphemeBoundaries(const QString& text) {
    std::vector<qsizetype> positions{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() != -1) {
        positions.push_back(finder.position());
    }
    // Makes sure the end is included. An "e" followed by a combining accent gives {0, 2}, so the
    // pair is not split; an empty text gives just {0}.
    if (positions.back() != text.size()) {
        positions.push_back(text.size());
    }
    return positions;
}

}  // namespace

QString DictationLiveTextFit::text() const {
    return (ellipsis ? kEllipsis : QString()) + final + separator(final, volatileText) + volatileText;
}

// For "…we go now" with "now" volatile this is 1 + 5 + 1 = 7, the index of the "n".
qsizetype DictationLiveTextFit::volatileStart() const {
    return (ellipsis ? kEllipsis.size() : 0) + final.size() + separator(final, volatileText).size();
}

DictationLiveTextFit DictationLiveTextFit::fit(const DictationLiveText& text,
                                               const std::function<int(const QString&)>& lineCount, int maxLines) {
    DictationLiveTextFit whole{text.truncated, text.final, text.volatileText};
    if (text.isEmpty() || lineCount(whole.text()) <= maxLines) {
        return whole;
    }
    const QString sep = separator(text.final, text.volatileText);
    const QString body = text.final + sep + text.volatileText;
    const qsizetype volatileStart = text.final.size() + sep.size();
    // The part of each text at or after `from` in the body, with no leading space.
    const auto tailFrom = [&](qsizetype from) {
        while (from < body.size() && body.at(from).isSpace()) {
            ++from;
        }
        DictationLiveTextFit tail{true, {}, {}};
        if (from < text.final.size()) {
            tail.final = text.final.mid(from);
            tail.volatileText = text.volatileText;
        } else {
            // `from` counts in the joined body. With "we go" and "now" the volatile part starts at
            // 6: a cut at 5 skips the space to 6 and keeps "now" whole.
            tail.volatileText = text.volatileText.mid(std::max<qsizetype>(0, from - volatileStart));
        }
        return tail;
    };
    // Longer tails take at least as many lines: the first place whose tail fits wins.
    const std::vector<qsizetype> places = graphemeBoundaries(body);
    // Place 0 is the whole text, already found too long. The last place is an empty tail, just
    // "…", and is the fallback taken unmeasured when nothing longer fits. With places 0 to 8 and 5
    // the first to fit, the search tries 4, 6 and 5 and ends at 5.
    std::size_t low = 1;
    std::size_t high = places.size() - 1;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (lineCount(tailFrom(places[middle]).text()) <= maxLines) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return tailFrom(places[low]);
}

int DictationLiveTextFit::lineCount(const QString& text, const QFont& font, double width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the next createLine(), since it decides where the following
        // line begins.
        line.setLineWidth(std::max(0.0, width));
        ++lines;
    }
    layout.endLayout();
    return lines;
}

QString dictationLiveTextAccessibleValue(const DictationLiveText& text) {
    return text.final + separator(text.final, text.volatileText) + text.volatileText;
}

}  // namespace orbly
