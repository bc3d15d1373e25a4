#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace orbly {

class CallNotesUIModel;
class TeleprompterController;

// What the teleprompter pane decides: whether the editor shows, the bar's texts, the
// script editor's estimate and whether "Done" can save. The pane lays it out. Main thread.
class TeleprompterPaneModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* ui READ uiObject WRITE setUiObject NOTIFY changed)
    Q_PROPERTY(QObject* prompter READ prompterObject NOTIFY changed)
    Q_PROPERTY(bool showsEditor READ showsEditor NOTIFY changed)
    Q_PROPERTY(QString times READ times NOTIFY changed)
    Q_PROPERTY(QString speed READ speed NOTIFY changed)
    Q_PROPERTY(QString playSymbol READ playSymbol NOTIFY changed)
    Q_PROPERTY(QString playHelp READ playHelp NOTIFY changed)
    Q_PROPERTY(QString playLabel READ playLabel NOTIFY changed)
    Q_PROPERTY(QString voiceSymbol READ voiceSymbol NOTIFY changed)
    Q_PROPERTY(QString voiceHelp READ voiceHelp NOTIFY changed)
    Q_PROPERTY(bool showsStatus READ showsStatus NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
public:
    explicit TeleprompterPaneModel(QObject* parent = nullptr);

    QObject* uiObject() const;
    void setUiObject(QObject* ui);
    QObject* prompterObject() const;

    bool showsEditor() const;
    QString times() const;
    QString speed() const;
    QString playSymbol() const;
    QString playHelp() const;
    QString playLabel() const;
    QString voiceSymbol() const;
    QString voiceHelp() const;
    bool showsStatus() const;
    QString status() const;

    // "%d:%02d / −%d:%02d" of the elapsed and remaining seconds.
    static QString formatTimes(int elapsed, int remaining);
    // The script's words at the pace, rounded up, at least 1.
    static qint64 estimateMinutes(const QString& draft, int wpm);

    Q_INVOKABLE QString text(const QString& key) const;
    Q_INVOKABLE QString estimate(const QString& draft) const;
    // Something besides white space and line breaks.
    Q_INVOKABLE static bool canSave(const QString& draft);
    // "Done": the script is saved and the prompter shows.
    Q_INVOKABLE void save(const QString& draft);
    // "Use call note": the note becomes the script; gives the script's text.
    Q_INVOKABLE QString useCallNote();
    // "Edit script": gives the script's text for the draft and shows the editor.
    Q_INVOKABLE QString editScript();
    Q_INVOKABLE void perform(const QString& command);

Q_SIGNALS:
    void changed();

private:
    QPointer<CallNotesUIModel> ui_;
    QList<QMetaObject::Connection> watches_;
};

}  // namespace orbly
