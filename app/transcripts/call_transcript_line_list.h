#pragma once

#include "kit/calls/transcript_turn.h"

#include <QAbstractListModel>

#include <vector>

namespace orbly {

// The live lines as a list the view keeps its place in: a new set of lines becomes row
// removals, insertions and changes by line id (the lines keep their order), never a reset
// that would throw the list back to its top. Main thread.
class CallTranscriptLineList final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { lineIDRole = Qt::UserRole + 1, speakerRole, speakerTextRole, textRole, finalRole, starredRole };

    using QAbstractListModel::QAbstractListModel;

    void setLines(const std::vector<TranscriptTurn>& lines);
    const std::vector<TranscriptTurn>& lines() const { return lines_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<TranscriptTurn> lines_;
};

}  // namespace orbly
