#include "app/shell/text_block_styler.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace orbly {

TextBlockStyler::TextBlockStyler(QTextDocument* document, QObject* parent)
    : QObject(parent), document_(document) {
    if (document_) {
        connect(document_, &QTextDocument::contentsChange, this, &TextBlockStyler::contentsChanged);
    }
}

TextBlockStyler::~TextBlockStyler() = default;

void TextBlockStyler::setStyle(Style style) {
    style_ = std::move(style);
    restyle();
}

void TextBlockStyler::restyle() {
    ++generation_;
    setVisibleRange(visibleTop_, visibleBottom_);
}

bool TextBlockStyler::isStyled(const QTextBlock& block) const { return block.userState() == generation_; }

int TextBlockStyler::styledCount() const {
    int count = 0;
    for (QTextBlock block = document_ ? document_->begin() : QTextBlock(); block.isValid(); block = block.next()) {
        count += isStyled(block) ? 1 : 0;
    }
    return count;
}

int TextBlockStyler::blockAt(double y) const {
    QAbstractTextDocumentLayout* layout = document_->documentLayout();
    int low = 0;
    int high = document_->blockCount() - 1;
    // The first block whose bottom lies below y.
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (layout->blockBoundingRect(document_->findBlockByNumber(middle)).bottom() < y) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

void TextBlockStyler::setVisibleRange(double top, double bottom) {
    visibleTop_ = top;
    visibleBottom_ = std::max(top, bottom);
    if (!document_ || document_->isEmpty()) {
        return;
    }
    const int first = blockAt(visibleTop_ - margin);
    // A screen never shows this many paragraphs: a document not laid out yet (every block
    // at 0) styles no more than that.
    const int last = std::min(blockAt(visibleBottom_ + margin), first + maxVisibleBlocks);
    styleBlocks(first, last, false);
}

void TextBlockStyler::styleAll() {
    if (document_) {
        styleBlocks(0, document_->blockCount() - 1, false);
    }
}

void TextBlockStyler::styleBlocks(int first, int last, bool force) {
    int dirtyFrom = -1;
    int dirtyTo = -1;
    QTextBlock block = document_->findBlockByNumber(first);
    for (int number = first; block.isValid() && number <= last; block = block.next(), ++number) {
        if (!force && isStyled(block)) {
            continue;
        }
        block.setUserState(generation_);
        QTextLayout* layout = block.layout();
        QList<QTextLayout::FormatRange> formats = style_ ? style_(block.text()) : QList<QTextLayout::FormatRange>();
        if (!layout || layout->formats() == formats) {
            continue;
        }
        layout->setFormats(formats);
        if (dirtyFrom < 0) {
            dirtyFrom = block.position();
        }
        dirtyTo = block.position() + block.length();
    }
    if (dirtyFrom >= 0) {
        // One pass of layout over what changed; the document reports it as a change of
        // its own, which this styler does not take for an edit.
        applying_ = true;
        document_->markContentsDirty(dirtyFrom, dirtyTo - dirtyFrom);
        applying_ = false;
    }
}

void TextBlockStyler::contentsChanged(int position, int /*removed*/, int added) {
    if (applying_ || !document_) {
        return;
    }
    const QTextBlock first = document_->findBlock(position);
    const QTextBlock last = document_->findBlock(position + added);
    if (!first.isValid()) {
        return;
    }
    const int firstNumber = first.blockNumber();
    const int lastNumber = last.isValid() ? last.blockNumber() : document_->blockCount() - 1;
    if (lastNumber - firstNumber < editBlockLimit) {
        // Typing: the paragraphs of the edit take their style at once, in the same pass.
        styleBlocks(firstNumber, lastNumber, true);
        return;
    }
    // A large change (a note loaded, a paste): what it touched loses its old style, and
    // only what is in view is styled now.
    int dirtyFrom = -1;
    int dirtyTo = -1;
    for (QTextBlock block = first; block.isValid() && block.blockNumber() <= lastNumber; block = block.next()) {
        block.setUserState(-1);
        QTextLayout* layout = block.layout();
        if (layout && !layout->formats().isEmpty()) {
            layout->clearFormats();
            if (dirtyFrom < 0) {
                dirtyFrom = block.position();
            }
            dirtyTo = block.position() + block.length();
        }
    }
    if (dirtyFrom >= 0) {
        applying_ = true;
        document_->markContentsDirty(dirtyFrom, dirtyTo - dirtyFrom);
        applying_ = false;
    }
    // The document lays the change out after this signal: what is in view is known then,
    // before the next frame is drawn.
    if (!visiblePending_) {
        visiblePending_ = true;
        QTimer::singleShot(0, this, [this] {
            visiblePending_ = false;
            setVisibleRange(visibleTop_, visibleBottom_);
        });
    }
}

}  // namespace orbly
