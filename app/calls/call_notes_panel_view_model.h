#pragma once

#include "kit/notes/note_book.h"

#include <QColor>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>
#include <QUrl>
#include <QVariantList>

#include <functional>
#include <optional>

namespace orbly {

class CallNotesPanelTabs;
class CallNotesUIModel;

// What the call-notes panel's view shows, worked out from the UI model and the tab
// registry: the header's title, subtitle and dot, the selected tab, the More menu's
// entries, the content to show, the footer, the card's border and the resize handle's
// arithmetic. The view lays it out and calls the model's actions. Main thread only.
class CallNotesPanelViewModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* ui READ uiObject CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QColor dotColor READ dotColor NOTIFY changed)
    Q_PROPERTY(bool notesSelected READ notesSelected NOTIFY changed)
    Q_PROPERTY(bool prompterSelected READ prompterSelected NOTIFY changed)
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
    Q_PROPERTY(QString pinSymbol READ pinSymbol NOTIFY changed)
    Q_PROPERTY(QString pinHelp READ pinHelp NOTIFY changed)
    Q_PROPERTY(QString pinLabel READ pinLabel NOTIFY changed)
    Q_PROPERTY(QVariantList templates READ templates CONSTANT)
    Q_PROPERTY(QVariantList opacities READ opacities NOTIFY changed)
    Q_PROPERTY(QVariantList recent READ recent NOTIFY changed)
    Q_PROPERTY(QVariantList jarNotes READ jarNotes NOTIFY changed)
    Q_PROPERTY(QString callItem READ callItem NOTIFY changed)
    Q_PROPERTY(QString content READ content NOTIFY changed)
    Q_PROPERTY(QUrl tabContent READ tabContent NOTIFY changed)
    Q_PROPERTY(QString jarNoteText READ jarNoteText WRITE setJarNoteText NOTIFY changed)
    Q_PROPERTY(QString jarNoteLabel READ jarNoteLabel NOTIFY changed)
    Q_PROPERTY(bool showsTimeStamp READ showsTimeStamp NOTIFY changed)
    Q_PROPERTY(bool showsBanner READ showsBanner NOTIFY changed)
    Q_PROPERTY(QString timeStampKeycap READ timeStampKeycap CONSTANT)
    Q_PROPERTY(QString timeStampHelp READ timeStampHelp CONSTANT)
    Q_PROPERTY(QString footerSymbol READ footerSymbol CONSTANT)
    Q_PROPERTY(QString footerText READ footerText CONSTANT)
    Q_PROPERTY(QString privacyHeadline READ privacyHeadline CONSTANT)
    Q_PROPERTY(QString privacySubhead READ privacySubhead CONSTANT)
    Q_PROPERTY(QStringList privacyBullets READ privacyBullets CONSTANT)
    Q_PROPERTY(QString privacyNote READ privacyNote CONSTANT)
    Q_PROPERTY(bool increasedContrast READ increasedContrast WRITE setIncreasedContrast NOTIFY changed)
    Q_PROPERTY(double borderWidth READ borderWidth NOTIFY changed)
    Q_PROPERTY(QColor borderColor READ borderColor NOTIFY changed)
    Q_PROPERTY(QColor separatorColor READ separatorColor NOTIFY changed)
public:
    // The Notes jar's book; both unset: no Notes jar.
    struct NotesJar {
        std::function<std::optional<NoteBook>()> book;
        std::function<void(NoteBook)> setBook;
    };
    struct Environment {
        // Whether screen sharing cannot see the panel.
        std::function<bool()> captureProtected = [] { return false; };
        // The desktop's own note when it cannot hide windows from captures.
        QString captureNote;
        NotesJar notesJar;
        QLocale locale;
        QTimeZone timeZone = QTimeZone::systemTimeZone();
    };

    static constexpr int recentLimit = 12;
    static constexpr double accessibilityStep = 40;
    static QColor liveGreen() { return QColor(48, 209, 88); }

    CallNotesPanelViewModel(CallNotesUIModel& ui, CallNotesPanelTabs& tabs, Environment environment,
                            QObject* parent = nullptr);

    QString title() const;
    // Empty: none.
    QString subtitle() const;
    QColor dotColor() const;
    bool notesSelected() const;
    bool prompterSelected() const;
    // [{id, title, symbol, selected}] in registry order.
    QVariantList tabs() const;
    QString pinSymbol() const;
    QString pinHelp() const;
    QString pinLabel() const;
    // [{kind, title}] in the kinds' order.
    QVariantList templates() const;
    // [{title, value, checked}] for 100 … 60 percent.
    QVariantList opacities() const;
    // [{key, title}] of the first 12 recent notes; empty: no submenu.
    QVariantList recent() const;
    // [{id, title}] of the Notes jar's notes; empty: no submenu.
    QVariantList jarNotes() const;
    // "End call" with a call, else "I'm on a call".
    QString callItem() const;
    // "notes", "prompter", "notesNote", "tab" or "" (nothing to show).
    QString content() const;
    QUrl tabContent() const;
    QString jarNoteText() const;
    // Writes the shown jar note's text back when it changed.
    void setJarNoteText(const QString& text);
    QString jarNoteLabel() const;
    bool showsTimeStamp() const;
    bool showsBanner() const;
    // The time-stamp chord as the desktop writes it, and the button's help.
    QString timeStampKeycap() const;
    QString timeStampHelp() const;
    QString footerSymbol() const;
    QString footerText() const;
    QString privacyHeadline() const;
    // Empty with the bullets where the desktop cannot hide the panel.
    QString privacySubhead() const;
    QStringList privacyBullets() const;
    QString privacyNote() const;
    bool increasedContrast() const { return increasedContrast_; }
    void setIncreasedContrast(bool value);
    double borderWidth() const { return increasedContrast_ ? 1 : 0.5; }
    QColor borderColor() const;
    QColor separatorColor() const { return borderColor(); }

    // A text of the panel from the call notes' string table.
    Q_INVOKABLE QString text(const QString& key) const;

    // The resize handle: the drag's vertical translation so far (down is positive).
    Q_INVOKABLE void dragChanged(double translation);
    Q_INVOKABLE void dragEnded(double translation);
    Q_INVOKABLE void increment();
    Q_INVOKABLE void decrement();
    Q_INVOKABLE void selectNotes();
    Q_INVOKABLE void selectPrompter();
    Q_INVOKABLE void selectTab(const QString& id);
    Q_INVOKABLE void showJarNote(const QString& id);

    // Re-reads the Notes jar (its owner calls this when the book changes).
    void notesJarChanged() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();

private:
    QObject* uiObject() const;
    std::optional<Note> shownJarNote() const;
    void returnFromMissingTab();

    CallNotesUIModel& ui_;
    CallNotesPanelTabs& tabs_;
    Environment env_;
    bool increasedContrast_ = false;
    std::optional<double> dragStart_;
};

}  // namespace orbly
