/*
 * Declares a QML item that keeps the text it was given apart from the text it draws. The setters
 * write the inputs, and the read-only `shown` properties report the result of the last layout, so
 * a view can tell what was cut. Inputs and results have separate change signals.
 */
#pragma once

#include "app/dictation/dictation_live_text_fit.h"

#include <QColor>
#include <QFont>
#include <QQuickPaintedItem>

namespace orbly {

// The live card's text: the final part in `color`, the volatile part in `volatileColor`,
// wrapped at the item's width into at most `maximumLineCount` lines and cut at its head
// (Qt's own elision cuts the head of one line only). Drawn as plain text.
class DictationLiveTextItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString finalText READ finalText WRITE setFinalText NOTIFY textChanged)
    Q_PROPERTY(QString volatileText READ volatileText WRITE setVolatileText NOTIFY textChanged)
    Q_PROPERTY(bool truncated READ truncated WRITE setTruncated NOTIFY textChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QColor volatileColor READ volatileColor WRITE setVolatileColor NOTIFY colorChanged)
    Q_PROPERTY(int maximumLineCount READ maximumLineCount WRITE setMaximumLineCount NOTIFY fitChanged)
    // What is drawn.
    Q_PROPERTY(QString shownText READ shownText NOTIFY fitChanged)
    Q_PROPERTY(QString shownFinal READ shownFinal NOTIFY fitChanged)
    Q_PROPERTY(QString shownVolatile READ shownVolatile NOTIFY fitChanged)
    Q_PROPERTY(bool ellipsis READ ellipsis NOTIFY fitChanged)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY fitChanged)
public:
    explicit DictationLiveTextItem(QQuickItem* parent = nullptr);

    QString finalText() const { return text_.final; }
    void setFinalText(const QString& text);
    QString volatileText() const { return text_.volatileText; }
    void setVolatileText(const QString& text);
    bool truncated() const { return text_.truncated; }
    void setTruncated(bool truncated);
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    QColor volatileColor() const { return volatileColor_; }
    void setVolatileColor(const QColor& color);
    int maximumLineCount() const { return maximumLineCount_; }
    void setMaximumLineCount(int count);

    QString shownText() const { return fit_.text(); }
    QString shownFinal() const { return fit_.final; }
    QString shownVolatile() const { return fit_.volatileText; }
    bool ellipsis() const { return fit_.ellipsis; }
    // 0 for an empty text, although the item then still asks for the height of one line.
    int lineCount() const { return lineCount_; }

    void paint(QPainter* painter) override;

Q_SIGNALS:
    // Shared by the final text, the volatile text and the truncated flag, so a handler can't tell
    // which one changed.
    void textChanged();
    void fontChanged();
    void colorChanged();
    // Sent after each layout, even when the fitted text came out the same.
    void fitChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    // Must follow any change to the text, font, line limit or width, or the shown values and
    // implicit height go stale.
    void relayout();

    DictationLiveText text_;
    QFont font_;
    // Both colours start white, so the two parts look alike until a view sets them.
    QColor color_ = Qt::white;
    QColor volatileColor_ = Qt::white;
    int maximumLineCount_ = 2;
    // Derived from `text_` and written only by relayout().
    DictationLiveTextFit fit_;
    int lineCount_ = 0;
};

}  // namespace orbly
