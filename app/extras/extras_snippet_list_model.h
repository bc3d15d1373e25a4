#pragma once

#include "kit/extras/snippet.h"

#include <QAbstractListModel>
#include <QPointer>

#include <functional>
#include <optional>

namespace orbly {

class ExtrasSnippetStore;

// The snippets of the extras' settings, in library order, and the edit sheet's state:
// every change goes through the store, which writes the file. Main thread only.
class ExtrasSnippetListModel final : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY countChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool editing READ isEditing NOTIFY editingChanged)
    Q_PROPERTY(QString editName READ editName NOTIFY editingChanged)
    Q_PROPERTY(QString editKeyword READ editKeyword NOTIFY editingChanged)
    Q_PROPERTY(QString editText READ editText NOTIFY editingChanged)
    // The store's word on its file: set aside, left unread, or not saved yet.
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
public:
    enum Role { IdRole = Qt::UserRole + 1, DisplayNameRole, PreviewRole, KeywordRole };

    ExtrasSnippetListModel(ExtrasSnippetStore& store, std::function<void()> beep, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return rowCount(); }
    // Another snippet fits while the library holds at most 99.
    bool canAdd() const;
    bool isEditing() const { return editing_.has_value(); }
    QString editName() const { return editing_ ? editing_->name : QString(); }
    QString editKeyword() const { return editing_ ? editing_->keyword : QString(); }
    QString editText() const { return editing_ ? editing_->body : QString(); }
    const std::optional<Snippet>& editing() const { return editing_; }
    QString notice() const;

    // The list came on screen: the file is read the first time.
    Q_INVOKABLE void shown();
    // Opens the sheet on a new, empty snippet.
    Q_INVOKABLE void add();
    Q_INVOKABLE void edit(int row);
    Q_INVOKABLE void remove(int row);
    // A drag of one row onto the place before `destination` (the count: the end).
    Q_INVOKABLE void move(int row, int destination);
    // Whether the sheet's text may be saved: something besides white space.
    Q_INVOKABLE bool canSave(const QString& text) const;
    // The sheet's Save: the snippet rebuilt with the typed texts; a full library refuses a
    // new one with the bell. Either way the sheet closes.
    Q_INVOKABLE void save(const QString& name, const QString& keyword, const QString& text);
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void countChanged();
    void editingChanged();
    void noticeChanged();

private:
    void reset();
    void setEditing(std::optional<Snippet> snippet);

    QPointer<ExtrasSnippetStore> store_;
    std::function<void()> beep_;
    std::optional<Snippet> editing_;
};

}  // namespace orbly
