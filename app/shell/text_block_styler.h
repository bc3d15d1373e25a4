#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextLayout>

#include <functional>

class QTextBlock;
class QTextDocument;

namespace orbly {

// Styles a text document one paragraph (block) at a time, and only the paragraphs that
// are seen: those in the visible part and those an edit touched there. Each styling of a
// paragraph replaces its formats with what the style gives for its text; the document
// lays out again only the paragraphs whose formats changed, in one pass. A paragraph out of
// sight keeps no formats until it comes into view, so a note of any length opens and types
// at the cost of what is on screen. Main thread only.
class TextBlockStyler final : public QObject {
    Q_OBJECT
public:
    // The formats of one paragraph's text (offsets within it).
    using Style = std::function<QList<QTextLayout::FormatRange>(const QString& text)>;

    // How far beyond the visible part paragraphs are styled ahead (in the document's units).
    static constexpr double margin = 400;
    // An edit that touches more paragraphs than this styles only those in view.
    static constexpr int editBlockLimit = 64;
    // The most paragraphs one view styles at once.
    static constexpr int maxVisibleBlocks = 400;

    explicit TextBlockStyler(QTextDocument* document, QObject* parent = nullptr);
    ~TextBlockStyler() override;

    QTextDocument* document() const { return document_; }
    // A new style (or new inputs of the same style, such as a font size): what is in view
    // is styled again at once, the rest when it comes into view.
    void setStyle(Style style);
    void restyle();
    // The visible part of the document, in its own coordinates: styles what is not styled
    // yet in it (and a margin around it).
    void setVisibleRange(double top, double bottom);
    // Styles every paragraph now (a short text, or a test).
    void styleAll();

    // Paragraphs styled so far with the current style.
    int styledCount() const;

private:
    void contentsChanged(int position, int removed, int added);
    // Styles the blocks first…last (block numbers) not yet styled with the current style;
    // `force`: those too.
    void styleBlocks(int first, int last, bool force);
    // The block whose layout holds y (the nearest one).
    int blockAt(double y) const;
    bool isStyled(const QTextBlock& block) const;

    QPointer<QTextDocument> document_;
    Style style_;
    // Marks a styled block (its user state); a new style starts a new mark.
    int generation_ = 1;
    bool applying_ = false;
    double visibleTop_ = 0;
    double visibleBottom_ = 0;
    // A visible range to style once the document has laid out a large change.
    bool visiblePending_ = false;
};

}  // namespace orbly
