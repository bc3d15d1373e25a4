/*
 * Keeps a flat list model in step with a full set of transcript turns by comparing ids. setLines
 * first drops the rows whose id is gone, then walks the new turns, changing or inserting rows,
 * with Qt's begin and end calls around each change of shape. The other methods serve those rows to
 * a view by role.
 */
#include "app/transcripts/call_transcript_line_list.h"

#include "kit/transcripts/call_transcript_failure.h"

#include <algorithm>

namespace orbly {

// Ids must be unique and kept ones in the same relative order, since a moved id would be inserted
// again, not moved. With A, B, C held and B, D, C given, A is removed, B stays, D goes in at row 1
// and C then matches at row 2.
void CallTranscriptLineList::setLines(const std::vector<TranscriptTurn>& lines) {
    const auto kept = [&lines](const Uuid& id) {
        return std::any_of(lines.begin(), lines.end(), [&id](const TranscriptTurn& line) { return line.id == id; });
    };
    // Runs from the last row up, so a removal never shifts a row still to be checked.
    for (int row = static_cast<int>(lines_.size()) - 1; row >= 0; --row) {
        if (!kept(lines_[static_cast<std::size_t>(row)].id)) {
            beginRemoveRows({}, row, row);
            lines_.erase(lines_.begin() + row);
            endRemoveRows();
        }
    }
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const int at = static_cast<int>(row);
        if (row < lines_.size() && lines_[row].id == lines[row].id) {
            if (!(lines_[row] == lines[row])) {
                lines_[row] = lines[row];
                Q_EMIT dataChanged(index(at), index(at));
            }
            continue;
        }
        beginInsertRows({}, at, at);
        const auto from = lines.begin() + at;
        lines_.insert(lines_.begin() + at, from, from + 1);
        endInsertRows();
    }
}

int CallTranscriptLineList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant CallTranscriptLineList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const TranscriptTurn& line = lines_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case lineIDRole:
        return QString::fromStdString(line.id.toString());
    case speakerRole:
        return toString(line.speaker);
    case speakerTextRole:
        return callTranscriptText(line.speaker == TranscriptSpeaker::you ? "You" : "Call");
    case textRole:
        return line.text;
    case finalRole:
        return line.isFinal;
    case starredRole:
        return line.starred;
    default:
        return {};
    }
}

QHash<int, QByteArray> CallTranscriptLineList::roleNames() const {
    return {{lineIDRole, "lineID"}, {speakerRole, "speaker"}, {speakerTextRole, "speakerText"},
            {textRole, "text"},     {finalRole, "isFinal"},   {starredRole, "starred"}};
}

}  // namespace orbly
