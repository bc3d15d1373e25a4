/*
 * Lays out a script with QTextLayout, maps word positions to vertical offsets and paints the text
 * shifted by the current offset. setScript() and size changes rebuild the lines and then the table
 * wordY_; scrollTo() interpolates in that table, highlight() recolours, and paint() draws what
 * these have left behind. setMirrored() just records the flag, and applyMirroring() turns it into
 * the transform that paint() uses. A separate link object runs a callback on the frames of the
 * item's window, and two free functions translate Qt keys and modifiers before onKey sees them.
 */
#include "app/calls/teleprompter_text_view.h"

#include "app/calls/teleprompter_controller.h"
#include "corvana/ui/corvana_type.h"

#include <QKeyEvent>
#include <QPainter>
#include <QQuickWindow>
#include <QTextLine>

#include <algorithm>
#include <cmath>

namespace orbly {

// windowChanged reports later changes only, so follow() is also called directly for an item that
// is already in a window.
TeleprompterFrameLink::TeleprompterFrameLink(QQuickItem* item, std::function<void()> onFrame)
    : item_(item), onFrame_(std::move(onFrame)) {
    connect(item, &QQuickItem::windowChanged, this, &TeleprompterFrameLink::follow);
    connect(item, &QObject::destroyed, this, &TeleprompterFrameLink::stop);
    follow(item->window());
}

// Replacing the callback as well as disconnecting releases whatever it captured, even if the link
// itself lives on for a while.
void TeleprompterFrameLink::stop() {
    disconnect(frames_);
    onFrame_ = [] {};
}

// The old connection goes first, so at most one window drives the callback. With a null window the
// link idles until windowChanged brings another.
void TeleprompterFrameLink::follow(QQuickWindow* window) {
    disconnect(frames_);
    if (!window) {
        return;
    }
    // afterAnimating comes on the GUI thread before the scene graph is synchronised, so changes
    // the callback makes to the item can still go into the same frame.
    frames_ = connect(window, &QQuickWindow::afterAnimating, this, [this, window] {
        // The callback may drop this link; ask for the next frame first.
        window->update();
        // A local copy is called because the callback may run stop() or destroy the link, and
        // either would destroy the stored function while it is executing.
        const auto onFrame = onFrame_;
        onFrame();
    });
    // Requests the first frame; from then on each frame's handler requests the next.
    window->update();
}

TeleprompterTextView::TeleprompterTextView(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setFlag(ItemAcceptsInputMethod, false);
    setFlag(ItemIsFocusScope, false);
    setActiveFocusOnTab(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAntialiasing(true);
}

TeleprompterTextView::~TeleprompterTextView() = default;

QFont TeleprompterTextView::font() const {
    const corvana::CorvanaTypeSpec spec{fontSize_, corvana::CorvanaFontWeight::semibold,
                                        corvana::CorvanaFontDesign::standard, 0, 0, false};
    return spec.font();
}

// 28% of the height, capped at 56: a height of 100 gives 28, and from 200 upwards it stays 56.
double TeleprompterTextView::topInset() const {
    return std::min(0.28 * height(), 56.0);
}

void TeleprompterTextView::setScript(const TeleprompterScript& script, double fontSize) {
    script_ = script;
    fontSize_ = fontSize;
    // Reset together with the formats below, so the new text starts undimmed and highlighting the
    // same word index as before is not skipped as unchanged.
    highlighted_ = -1;
    layout_.setText(script_.text);
    layout_.setFont(font());
    layout_.clearFormats();
    layoutText();
    update();
}

// The order matters: measureWords() reads the line positions and textHeight_ that layoutLines()
// sets.
void TeleprompterTextView::layoutText() {
    layoutLines();
    measureWords();
}

void TeleprompterTextView::layoutLines() {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_.setTextOption(option);
    // Clamped because an item narrower than both insets (32 in all) would give a negative line
    // width.
    const double lineWidth = std::max(0.0, width() - 2 * horizontalInset);
    const double spacing = 0.25 * fontSize_;
    double y = 0;
    layout_.beginLayout();
    for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        // The gap is a quarter of the font size, 7.5 at size 30. It follows the last line too, so
        // textHeight_ includes one trailing gap.
        y += line.height() + spacing;
    }
    layout_.endLayout();
    textHeight_ = y;
}

// One y per word, the words of a line sharing its height evenly, then the text's bottom.
void TeleprompterTextView::measureWords() {
    // For a line at y 0 with a pitch of 40 and four words, the entries are 0, 10, 20 and 30, and
    // the next line's first word gets 40. Spreading the words this way lets the scroll glide
    // within a line instead of jumping at its end. The table has one entry more than there are
    // words, so the position after the last word also has a place.
    wordY_.clear();
    const auto& words = script_.words;
    const double spacing = 0.25 * fontSize_;
    qsizetype i = 0;
    while (i < words.size()) {
        const QTextLine line = layout_.lineForTextPosition(int(words[i].range.location));
        // A word without a line still gets an entry, since the table's indexes must match those of
        // script_.words.
        if (!line.isValid()) {
            wordY_.push_back(textHeight_);
            ++i;
            continue;
        }
        const qsizetype start = line.textStart();
        const qsizetype end = start + line.textLength();
        qsizetype n = 1;
        // A word belongs to the line its first character is on, even if it is broken across two.
        while (i + n < words.size() && words[i + n].range.location >= start && words[i + n].range.location < end) {
            ++n;
        }
        const double pitch = line.height() + spacing;
        for (qsizetype k = 0; k < n; ++k) {
            wordY_.push_back(line.y() + pitch * double(k) / double(n));
        }
        i += n;
    }
    wordY_.push_back(textHeight_);
}

void TeleprompterTextView::scrollTo(double position) {
    const auto n = qsizetype(wordY_.size());
    if (n == 0) {
        return;
    }
    // NaN counts as the start, and other values are held between the first word and the end entry.
    // Position 2.5 between entries 20 and 30 then gives 20 + 10 * 0.5 = 25.
    const double x = std::clamp(std::isnan(position) ? 0.0 : position, 0.0, double(n - 1));
    const auto i = qsizetype(std::floor(x));
    const double y = i < n - 1 ? wordY_[i] + (wordY_[i + 1] - wordY_[i]) * (x - double(i)) : wordY_[n - 1];
    const double offset = std::max(y, 0.0);
    if (offset != scrollOffset_) {
        scrollOffset_ = offset;
        update();
    }
}

// Everything before the given word is dimmed; the word itself and what follows stay white. An
// index outside the words puts the split at the text's end and dims it all.
void TeleprompterTextView::highlight(qsizetype word) {
    if (word == highlighted_ || script_.isEmpty()) {
        return;
    }
    highlighted_ = word;
    const qsizetype split =
        word >= 0 && word < script_.words.size() ? script_.words[word].range.location : script_.text.size();
    QTextLayout::FormatRange read;
    read.start = 0;
    read.length = int(split);
    read.format.setForeground(QColor::fromRgbF(1, 1, 1, dimmedAlpha));
    QTextLayout::FormatRange ahead;
    ahead.start = int(split);
    ahead.length = int(script_.text.size() - split);
    ahead.format.setForeground(Qt::white);
    layout_.setFormats({read, ahead});
    // New formats drop the laid-out lines (Qt 6.4): without them nothing is drawn. The
    // words keep their places, as only the colour changed.
    layoutLines();
    ++recolourCount_;
    update();
}

void TeleprompterTextView::applyMirroring() {
    // Scaling applies first and the shift second, so x becomes width - x: at a width of 300, 10
    // maps to 290. The transform holds for the width at the time of this call.
    mirrorTransform_ = mirrored_ ? QTransform::fromScale(-1, 1) * QTransform::fromTranslate(width(), 0) : QTransform();
    update();
}

std::unique_ptr<TeleprompterFrameLink> TeleprompterTextView::makeFrameLink(std::function<void()> onFrame) {
    return std::make_unique<TeleprompterFrameLink>(this, std::move(onFrame));
}

QObject* TeleprompterTextView::controllerObject() const {
    return controller_;
}

// An object of another type counts as null. The controller receives the view before
// controllerChanged is emitted.
void TeleprompterTextView::setControllerObject(QObject* controller) {
    auto* next = qobject_cast<TeleprompterController*>(controller);
    if (next == controller_) {
        return;
    }
    controller_ = next;
    if (controller_) {
        controller_->attachView(this);
    }
    Q_EMIT controllerChanged();
}

void TeleprompterTextView::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::TextAntialiasing);
    // Combined with the painter's existing transform rather than replacing it. It precedes the
    // translation, so the inset and scroll offset are applied inside the mirrored coordinates.
    painter->setTransform(mirrorTransform_, true);
    painter->translate(horizontalInset, topInset() - scrollOffset_);
    QPen pen(Qt::white);
    painter->setPen(pen);
    layout_.draw(painter, QPointF(0, 0));
}

void TeleprompterTextView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A mere move keeps the wrapping, so the layout is redone only for a new size.
    if (newGeometry.size() != oldGeometry.size()) {
        layoutText();
        update();
    }
}

TeleprompterKey teleprompterKey(int key, const QString& text) {
    using Kind = TeleprompterKey::Kind;
    switch (key) {
    case Qt::Key_Space:
        return TeleprompterKey::named(Kind::space);
    case Qt::Key_Up:
        return TeleprompterKey::named(Kind::up);
    case Qt::Key_Down:
        return TeleprompterKey::named(Kind::down);
    case Qt::Key_Left:
        return TeleprompterKey::named(Kind::left);
    case Qt::Key_Right:
        return TeleprompterKey::named(Kind::right);
    case Qt::Key_Escape:
        return TeleprompterKey::named(Kind::escape);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return TeleprompterKey::named(Kind::returnKey);
    default:
        break;
    }
    // The key itself, not what the modifiers made of it: Ctrl+R is "r".
    if (key > 0 && key < Qt::Key_Escape) {
        // Qt key codes below Key_Escape are character codes, with letters in upper case, so Key_R
        // becomes "r". Other keys fall back to the event's text.
        const char32_t code = char32_t(key);
        return TeleprompterKey::character(QString::fromUcs4(&code, 1).toLower());
    }
    return TeleprompterKey::character(text.toLower());
}

// Each flag is tested on its own, so Ctrl+Shift gives command and shift together. Flags not
// listed, such as the keypad one, are dropped.
TeleprompterModifiers teleprompterModifiers(Qt::KeyboardModifiers modifiers) {
    TeleprompterModifiers result{0};
    if (modifiers & Qt::ControlModifier) {
        result = result | TeleprompterModifiers::command;
    }
    if (modifiers & Qt::AltModifier) {
        result = result | TeleprompterModifiers::option;
    }
    if (modifiers & Qt::ShiftModifier) {
        result = result | TeleprompterModifiers::shift;
    }
    if (modifiers & Qt::MetaModifier) {
        result = result | TeleprompterModifiers::control;
    }
    return result;
}

// An ignored event travels on to the parent item, so keys that onKey does not use remain available
// there.
void TeleprompterTextView::keyPressEvent(QKeyEvent* event) {
    if (onKey && onKey(teleprompterKey(event->key(), event->text()), teleprompterModifiers(event->modifiers()))) {
        event->accept();
        return;
    }
    event->ignore();
}

void TeleprompterTextView::mousePressEvent(QMouseEvent* event) {
    // Key presses go to the item with active focus, so a click makes the keys work here.
    forceActiveFocus(Qt::MouseFocusReason);
    event->accept();
    if (onClick) {
        onClick();
    }
}

}  // namespace orbly
