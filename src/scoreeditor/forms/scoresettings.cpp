/*
 * Brings a changed set of score settings into the page editor, the line editor and the fixed score
 * editor. Each ApplyScoreOptions returns early when it has nothing to lay out, asks
 * ChangedRenderContext for a new context, and leaves the view alone on nullptr. Otherwise it takes
 * the context over and lays out again while keeping the place the user was at.
 */
#include "scoreeditor/forms/scoresettings.h"

#include "engine/rendercontext.h"
#include "engine/scoreline.h"
#include "foundation/globals.h"
#include "scoreeditor/line/lineeditor.h"
#include "scoreeditor/line/scorestrip.h"
#include "scoreeditor/page/scoreeditor.h"

#include <algorithm>

std::shared_ptr<TRenderContext> ChangedRenderContext(const TTapeSong &song, const TRenderContext *held)
{
    // Built in full even if nothing changed, as the comparison needs its values; an equal one is
    // dropped again.
    auto fresh = MakeRenderContext(song, SettingsFile.get());
    if (held && held->Settings == fresh->Settings && held->Ticks().PPQ == fresh->Ticks().PPQ &&
        held->Layout.Widths == fresh->Layout.Widths && held->Layout.Values == fresh->Layout.Values)
        return nullptr;
    return fresh;
}

void TScoreEditor::ApplyScoreOptions()
{
    if (!Song() || !Score() || !Pages())
        return;
    auto context = ChangedRenderContext(*Song(), Context());
    if (!context)
        return;
    // The pages in view are laid out before anything is shown; the rest follows in idle time.
    int first = 0, last = -1;
    strip_.VisiblePages(first, last);
    // last counts from 0 and pages from 1: with page 2 current and last at 4, layout runs through
    // page 5; with last at -1 the current page decides.
    const int throughPage = std::max({1, currentPage_, last + 1});
    layoutTimer_.stop();
    pictures_.DropAll();
    DropRecordings();
    try {
        RebindContext(std::move(context), throughPage);
    } catch (const std::exception &e) {
        FailedLayout(e);
        return;
    }
    layoutFailed_ = false;
    FScale = Pages()->NoteSize();
    strip_.PageCount = Pages()->PageCount();
    if (Pages()->IdleWork())
        layoutTimer_.start();
    host_.PagesChanged(strip_.PageCount, true);
    // The new layout may have fewer pages: from page 9 of now 7 the view goes to page 7, index 6.
    if (currentPage_ > strip_.PageCount) {
        currentPage_ = strip_.PageCount;
        ScrollToPage(currentPage_ - 1, false);
    }
    ClampScroll();
    ScrollChangedNow();
    update();
}

void TLineEditor::ApplyScoreOptions()
{
    if (!active_ || !song_ || !line_)
        return;
    auto context = ChangedRenderContext(*song_, context_.get());
    if (!context)
        return;
    // Saved before the line's data is released and put back before Rebuild, so the line starts at
    // the same bar.
    const int32_t firstBar = firstBar_;
    ReleaseLineData();
    // The song is as it was: what the line learnt from its notes holds.
    const std::unique_ptr<TScoreLine> before = std::move(line_);
    context_ = std::move(context);
    if (!TakeCopy()) {
        active_ = false;
        InvalidatePicture();
        return;
    }
    if (before)
        line_->TakeSongTablesFrom(*before);
    firstBar_ = firstBar;
    Rebuild();
}

void TFixScoreEditor::ApplyScoreOptions()
{
    if (!song_ || !line_)
        return;
    auto context = ChangedRenderContext(*song_, context_.get());
    if (!context)
        return;
    context_ = std::move(context);
    // Passes the editor's own values back in, so only the context differs.
    SetTrack(song_, track_, part_, zoom_, false);
}
