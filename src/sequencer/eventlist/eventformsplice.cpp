// The event list after a change of notes alone: only the changed parts'
// note rows are built again and spliced into the rows, the rows inserted or
// removed at the end of the changed span, and the marked rows kept on their
// events.
#include "sequencer/eventlist/eventform.h"

#include "document/song.h"
#include "song/document/part.h"

#include <QItemSelectionModel>
#include <QListView>

#include <algorithm>
#include <optional>
#include <utility>

void TEventRowModel::Resize(int at, int count)
{
    if (count > count_) {
        beginInsertRows({}, at, at + count - count_ - 1);
        count_ = count;
        endInsertRows();
    } else if (count < count_) {
        beginRemoveRows({}, at, at + count_ - count - 1);
        count_ = count;
        endRemoveRows();
    }
}

void TEventForm::RedrawRows(size_t first, size_t end)
{
    // The list view would draw every row again for a changed range.
    if (end - first > ChangedRowsOneByOne)
        list_->viewport()->update();
    else
        for (size_t row = first; row < end; ++row)
            list_->viewport()->update(list_->visualRect(model_->index(int(row))));
}

bool TEventForm::SpliceChangedParts(const std::vector<TChangedPartBars> &parts)
{
    if (!song_ || rows_.empty())
        return false;
    const bool notesListed = Filters()[efNotes];
    std::vector<const TPart *> spliced;
    for (const TChangedPartBars &changed : parts) {
        const TPart *part = song_->GetPart(changed.Track, changed.PartIndex);
        if (!part)
            return false;
        // A part not listed, or listed without its notes, shows no row of them.
        if (!part->Selected || !notesListed || std::find(spliced.begin(), spliced.end(), part) != spliced.end())
            continue;
        spliced.push_back(part);
        // The marked rows as they were, to be found again among the new ones.
        const std::vector<int> marked = SelectedRows();
        const int current = CurrentRow();
        std::vector<std::pair<int, TEditObj>> before;
        for (const int row : marked)
            before.emplace_back(row, rows_[size_t(row)]);
        std::optional<TEditObj> currentBefore;
        if (current >= 0)
            currentBefore = rows_[size_t(current)];

        TRowSplice splice;
        if (!SpliceNoteRows(rows_, changed.Track, *part, splice))
            return false;
        const bool wasSelecting = selecting_;
        selecting_ = true;
        // Rows come or go at the end of the span; those before it keep their
        // indexes, those after it move with the rows the view keeps.
        const size_t kept = std::min(splice.OldEnd, splice.NewEnd);
        model_->Resize(int(kept), int(rows_.size()));
        RedrawRows(splice.First, kept);
        const auto moved = [&](int row, const TEditObj &was) {
            if (size_t(row) < splice.First)
                return row;
            if (size_t(row) >= splice.OldEnd)
                return int(size_t(row) + splice.NewEnd - splice.OldEnd);
            return RowOfEvent(rows_, was);
        };
        std::vector<int> after;
        for (const auto &[row, was] : before)
            if (const int now = moved(row, was); now >= 0)
                after.push_back(now);
        std::sort(after.begin(), after.end());
        int currentAfter = currentBefore ? moved(current, *currentBefore) : -1;
        if (currentBefore && currentAfter < 0)
            currentAfter = std::min(current, int(rows_.size()) - 1);
        if (after != SelectedRows() || currentAfter != CurrentRow()) {
            QItemSelection selection;
            for (const int row : after)
                selection.select(model_->index(row), model_->index(row));
            list_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
            if (currentAfter >= 0)
                list_->selectionModel()->setCurrentIndex(model_->index(currentAfter), QItemSelectionModel::NoUpdate);
        }
        selecting_ = wasSelecting;
    }
    UpdateCountAndButtons();
    return true;
}
