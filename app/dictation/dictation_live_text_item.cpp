/*
 * Draws the live text in two colours after cutting it to the allowed lines. Changes to text, font,
 * line limit or width go through relayout(), which stores the fitted text, updates the implicit
 * height and asks for a repaint; colour changes only repaint. paint() lays out the stored fit
 * again with the same wrap mode and width that measured it, and the two must stay alike or the
 * drawn lines would differ from the counted ones.
 */
#include "app/dictation/dictation_live_text_item.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace orbly {

DictationLiveTextItem::DictationLiveTextItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // Gives the empty item the height of one line from the start.
    relayout();
}

void DictationLiveTextItem::setFinalText(const QString& text) {
    if (text != text_.final) {
        text_.final = text;
        // Sent before relayout(), so a handler of this signal still reads the old shown text; the
        // new one is announced by fitChanged.
        Q_EMIT textChanged();
        relayout();
    }
}

void DictationLiveTextItem::setVolatileText(const QString& text) {
    if (text != text_.volatileText) {
        text_.volatileText = text;
        Q_EMIT textChanged();
        relayout();
    }
}

void DictationLiveTextItem::setTruncated(bool truncated) {
    if (truncated != text_.truncated) {
        text_.truncated = truncated;
        Q_EMIT textChanged();
        relayout();
    }
}

void DictationLiveTextItem::setFont(const QFont& font) {
    if (font != font_) {
        font_ = font;
        Q_EMIT fontChanged();
        relayout();
    }
}

void DictationLiveTextItem::setColor(const QColor& color) {
    if (color != color_) {
        color_ = color;
        Q_EMIT colorChanged();
        update();
    }
}

void DictationLiveTextItem::setVolatileColor(const QColor& color) {
    if (color != volatileColor_) {
        volatileColor_ = color;
        Q_EMIT colorChanged();
        update();
    }
}

void DictationLiveTextItem::setMaximumLineCount(int count) {
    // Zero and negative limits become 1.
    count = std::max(1, count);
    if (count != maximumLineCount_) {
        maximumLineCount_ = count;
        relayout();
    }
}

void DictationLiveTextItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // relayout() sets the implicit height, which can change the height and lead back here;
    // reacting to the width alone keeps that from starting another layout.
    if (newGeometry.width() != oldGeometry.width()) {
        relayout();
    }
}

void DictationLiveTextItem::relayout() {
    const double room = width();
    const QFont font = font_;
    const auto lines = [&font, room](const QString& text) { return DictationLiveTextFit::lineCount(text, font, room); };
    fit_ = DictationLiveTextFit::fit(text_, lines, maximumLineCount_);
    lineCount_ = fit_.text().isEmpty() ? 0 : lines(fit_.text());
    const QFontMetricsF metrics(font_);
    // An empty text counts 0 lines but keeps the height of one: at a spacing of 20, zero or one
    // line gives 20 and two lines give 40.
    setImplicitHeight(std::max(1, lineCount_) * metrics.lineSpacing());
    Q_EMIT fitChanged();
    update();
}

void DictationLiveTextItem::paint(QPainter* painter) {
    const QString text = fit_.text();
    if (text.isEmpty()) {
        return;
    }
    QTextLayout layout(text, font_);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // Covers the volatile part up to the end: in "…we go now" it starts at 7 with length 3. The
    // text outside it takes the painter's pen.
    QTextLayout::FormatRange dim;
    dim.start = int(fit_.volatileStart());
    dim.length = int(text.size() - fit_.volatileStart());
    dim.format.setForeground(volatileColor_);
    layout.setFormats({dim});
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(0.0, width()));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    painter->setPen(color_);
    layout.draw(painter, QPointF(0, 0));
}

}  // namespace orbly
