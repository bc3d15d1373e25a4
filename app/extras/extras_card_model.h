#pragma once

#include "app/extras/extras_card.h"
#include "kit/foundation/main_thread.h"

#include <QColor>
#include <QObject>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace orbly {

class StatsCardModel;
class TranslationRunner;

// The tones of the extras cards: white at an opacity that follows the desktop's
// increased-contrast flag.
struct ExtrasCardTones {
    enum class Tone { primary, secondary, fill, hairline };
    static double opacity(Tone tone, bool increaseContrast);
    // The frame's inner border, which follows the view's contrast instead.
    static double borderOpacity(bool increasedContrast) { return increasedContrast ? 0.45 : 0.12; }
};

// What one showing of a card draws, made fresh for each `show`: the texts and colours of
// the colour card, the copy chips' marks and the tones, kept current. Main thread only.
class ExtrasCardModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString kind READ kind CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(double contentWidth READ contentWidth CONSTANT)
    Q_PROPERTY(double padding READ padding CONSTANT)
    Q_PROPERTY(QString headerTitle READ headerTitle CONSTANT)
    Q_PROPERTY(QString hex READ hex CONSTANT)
    Q_PROPERTY(QString rgb READ rgb CONSTANT)
    Q_PROPERTY(QString hsl READ hsl CONSTANT)
    Q_PROPERTY(QColor swatch READ swatch CONSTANT)
    Q_PROPERTY(bool darkSwatchText READ darkSwatchText CONSTANT)
    // [{label, ratio, grade}] for white, then black; grade "" when there is none.
    Q_PROPERTY(QVariantList badges READ badges CONSTANT)
    // [{label, value}]: RGB, HSL, HEX.
    Q_PROPERTY(QVariantList chips READ chips CONSTANT)
    Q_PROPERTY(QStringList copiedChips READ copiedChips NOTIFY copiedChipsChanged)
    Q_PROPERTY(double primaryTone READ primaryTone NOTIFY tonesChanged)
    Q_PROPERTY(double secondaryTone READ secondaryTone NOTIFY tonesChanged)
    Q_PROPERTY(double fillTone READ fillTone NOTIFY tonesChanged)
    Q_PROPERTY(double hairlineTone READ hairlineTone NOTIFY tonesChanged)
    Q_PROPERTY(QString closeLabel READ closeLabel CONSTANT)
    Q_PROPERTY(QString copyLabel READ copyLabel CONSTANT)
    // The statistics card's model; null for the other cards.
    Q_PROPERTY(QObject* stats READ statsObject CONSTANT)
    // The translation card's runner; null for the other cards.
    Q_PROPERTY(QObject* translation READ translationObject CONSTANT)
public:
    struct Environment {
        // Puts a chip's text on the clipboard for the user to keep.
        std::function<void(const QString&)> copy;
        MainThreadScheduler scheduler;
        // Measures and places the card again.
        std::function<void()> relayout;
    };

    static constexpr double chipMarkSeconds = 1.2;

    ExtrasCardModel(ExtrasCard card, Environment environment, QObject* parent = nullptr);

    const ExtrasCard& card() const { return card_; }
    QString kind() const { return ExtrasCard::kindName(card_.kind); }
    QString title() const { return card_.title(); }
    double contentWidth() const { return card_.contentWidth(); }
    static double padding() { return kExtrasCardPadding; }
    QString headerTitle() const;
    QString hex() const { return card_.color.hex(); }
    QString rgb() const { return card_.color.rgb(); }
    QString hsl() const { return card_.color.hsl(); }
    QColor swatch() const;
    bool darkSwatchText() const { return card_.color.prefersDarkText(); }
    QVariantList badges() const;
    QVariantList chips() const;
    QStringList copiedChips() const { return copied_; }
    double primaryTone() const;
    double secondaryTone() const;
    double fillTone() const;
    double hairlineTone() const;
    static QString closeLabel();
    static QString copyLabel();
    StatsCardModel* stats() const { return stats_; }
    TranslationRunner* translation() const { return translation_; }
    QObject* statsObject() const;
    QObject* translationObject() const;

    // A chip's click: copies the value and marks the chip for 1.2 s; each click clears
    // the mark on its own time.
    Q_INVOKABLE void copy(const QString& chip, const QString& value);
    Q_INVOKABLE static double borderOpacity(bool increasedContrast) {
        return ExtrasCardTones::borderOpacity(increasedContrast);
    }

Q_SIGNALS:
    void copiedChipsChanged();
    void tonesChanged();

private:
    ExtrasCard card_;
    Environment env_;
    QStringList copied_;
    StatsCardModel* stats_ = nullptr;
    TranslationRunner* translation_ = nullptr;
};

}  // namespace orbly
