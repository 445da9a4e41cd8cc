// The bar properties command: one selected bar of one staff, its state
// gathered for the dialog, the answers made one undo step (bar settings,
// the marker shown as the part label, the staff's label flag, the grouping
// and the arrangement's alla breve).
#include "scoreeditor/forms/scoreformkeys.h"

#include "dialogs/scoredialogs/baroptionsdlg.h"
#include "document/song.h"
#include "editing/globaloperations.h"
#include "editing/scorelayoutoperations.h"
#include "editing/scoresymbols.h"
#include "editing/songedit.h"
#include "editing/undorecords.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "render/keytables.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/pendingsymbol.h"
#include "scoreeditor/scoreeditorbase.h"
#include "song/events/attributekinds.h"
#include "song/events/attributes.h"
#include "song/events/counters.h"
#include "song/events/graficcollection.h"
#include "song/events/graficcounter.h"
#include "song/events/textcolls.h"
#include "song/maps/keysigmap.h"
#include "song/maps/timesigmap.h"

#include <QCursor>

#include <algorithm>
#include <climits>

namespace {

constexpr int32_t BarSettingsUndoText = 17111;

// The bar of the score bar (from 1) in the editor's layout, with its line.
const TBarInfoObject *LaidOutBar(const TEditorGeometry &geometry, int32_t ordinal, const TPageLineObject **line)
{
    // Pages count from 1, lines and bars from 0. The first bar with the ordinal wins. The line
    // pointer is written only on a hit, so a caller has to preset it, as ShowBarProperties does
    // with nullptr.
    for (int p = 1; p <= geometry.PageCount(); ++p)
        for (int l = 0; l < geometry.LineCount(p); ++l) {
            const TPageLineObject &shown = geometry.Line(p, l);
            // The test of Bars stands in the loop condition so that a line without a bar list is
            // passed over.
            for (int b = 0; shown.Bars && b < shown.Bars->Count(); ++b)
                if (shown.Bars->Bar(b)->Ordinal == ordinal) {
                    if (line)
                        *line = &shown;
                    return shown.Bars->Bar(b);
                }
        }
    return nullptr;
}

// The index of the staff's print track in the arrangement; -1 when none.
int PrintTrackIndex(const TScoreData &score, const TPrintTrackObject *staff)
{
    // A score without a print section leaves the list null, the loop does not run and the result
    // is -1.
    const TPrintTrackList *list = score.PrintSection ? score.PrintSection->PrintTrackList.get() : nullptr;
    for (int i = 0; list && i < list->Count(); ++i)
        if (list->Track(i) == staff)
            return i;
    return -1;
}

// The index of the first marker with a tick in [from, to); -1 when none.
int FirstMarkerIn(const TMetaStrCounterColl &metas, int32_t from, int32_t to)
{
    // The collection holds other kinds of meta events too, so the type is tested first. Since the
    // end is exclusive, a marker on the next bar's first tick belongs to that next bar.
    for (int i = 0; i < metas.Count(); ++i) {
        const TMetaStrCounter &entry = *metas.Entry(i);
        if (entry.MetaType == TMetaStrCounterColl::MarkerType && entry.Tick >= from && entry.Tick < to)
            return i;
    }
    return -1;
}

// The marker shown as the bar's part label takes the text: deleted when it
// is empty, changed in place, or a new one at the bar's start.
void EditBarMarker(TTapeSong &song, TUndoBasisObject &record, int32_t from, int32_t to, const std::string &text)
{
    const int index = FirstMarkerIn(song.MetaEvents, from, to);
    // An empty text with no marker in the bar changes nothing, so no empty marker is ever inserted
    // here.
    if (text.empty()) {
        if (index >= 0)
            DoMetaEditInto(song, record, leDelete, index, *song.MetaEvents.Entry(index), nullptr);
        return;
    }
    if (index < 0) {
        TMetaStrCounter marker(from);
        marker.MetaType = TMetaStrCounterColl::MarkerType;
        marker.SetDataText(text);
        DoMetaEditInto(song, record, leInsert, -1, marker, nullptr);
        return;
    }
    const TMetaStrCounter &old = *song.MetaEvents.Entry(index);
    // The change is made on a copy because the edit below needs both states, the old entry and the
    // new one.
    auto changed = TMetaStrCounter::CreateCopy(old);
    // What stands before an "@" is not shown and stays.
    const std::string data = old.GetDataText();
    const size_t at = data.find('@');
    // With the old text "A@Verse" and the new text "Coda" the marker becomes "A@Coda"; without an
    // "@" the whole text is replaced.
    changed->SetDataText(at == std::string::npos ? text : data.substr(0, at + 1) + text);
    DoMetaEditInto(song, record, leChange, index, old, changed.get());
}

// Wraps the settings in a symbol of its own, since bar settings are stored in the song as a grafic
// symbol with one attribute. CacheBarInfo is called last, once the attribute is in the list.
std::unique_ptr<TGraficCharCounter> NewBarSettingsSymbol(int32_t tick, const TBarInfoAttribut &settings)
{
    auto symbol = std::make_unique<TGraficCharCounter>(tick, 0, 0, TGraficCharCounter::BarSettingsChar, 0, 0, 0);
    symbol->Attributes = std::make_unique<TAttributeList>();
    auto attribute = std::make_unique<TBarInfoAttribut>(0);
    attribute->CopySettingsFrom(settings);
    symbol->Attributes->Append(std::move(attribute));
    symbol->CacheBarInfo();
    return symbol;
}

}   // namespace

// Returns false when there is no single laid-out bar to work on or the dialog is not accepted, and
// true once it is accepted, even if nothing was changed. The work has three phases: gather the
// bar's state into rec and attribut, run the dialog on them, then write the answers that differ
// into one song edit.
bool TScoreEditorForm::ShowBarProperties(bool clickedBar)
{
    TScoreEditorBase *editor = ActiveEditor();
    const TTapeSong *song = editor ? editor->Song() : nullptr;
    if (!song || !editor->Geometry())
        return false;
    // The bar-info menu works on the bar whose symbol was clicked.
    if (clickedBar) {
        if (!editor->RefreshHit() || !editor->Hit().Found())
            return false;
        // The clicked bar becomes the selection first, because the bar context below is asked from
        // the editor without naming a bar.
        editor->SelectScoreBars(editor->Hit(), editor->Hit().Bar, false);
    }
    TSingleBarContext context;
    if (!editor->SingleBarContext(context))
        return false;
    const int staffIndex = editor->BarSelection().GetRange().FirstStaff;
    const TPageLineObject *line = nullptr;
    const TBarInfoObject *bar = LaidOutBar(*editor->Geometry(), context.ScoreBar, &line);
    const int arrangement = editor->EditArrangement();
    const TScoreData *score = ArrangementScore(*song, arrangement);
    if (!bar || !score || !score->PrintSection)
        return false;
    const auto &section = *score->PrintSection;
    const TTaktArtFeld *field = song->TaktArtList.FieldAtTick(bar->StartTick);
    // The bar's limits are kept as plain ticks, so the edits further down need not go through the
    // layout's bar object.
    const int32_t barStart = bar->StartTick, barEnd = bar->EndTick();

    RBarInfoRec rec;
    rec.PosInLine = uint8_t(context.Position);
    // Without a time signature field at the bar's start the dialog starts from 4/4, with no
    // subdivision and no rest display.
    rec.Numerator = field ? field->Numerator : 4;
    rec.Denominator = field ? field->Denominator : 4;
    rec.Subdivision = field ? field->Aufteilung : 0;
    rec.RestDisplay = field ? field->Pausen : 0;
    rec.ScoreBarNr = context.ScoreBar;
    // The time signature counts as shown where its field begins exactly at this bar, and in score
    // bar 1 whatever the field says.
    rec.ShowTimeSig = (field && field->beginC == bar->StartTick) || context.ScoreBar == 1 ? 1 : 0;
    // At position 0 clef and key count as shown without a further test, and any numbering type
    // other than 0 shows the bar number. At other positions only type 1 numbers the bar, and the
    // key needs a change.
    if (context.Position == 0) {
        rec.ShowClef = 1;
        rec.ShowKeySig = 1;
        rec.ShowBarNr = section.NumTyp != 0 ? 1 : 0;
    } else {
        rec.ShowKeySig = context.KeyChange ? 1 : 0;
        rec.ShowBarNr = section.NumTyp == 1 ? 1 : 0;
    }
    rec.MarkerLabel = context.FromMeta ? 1 : 0;
    if (rec.MarkerLabel)
        rec.MarkerText = song->MetaEvents.MarkerTextIn(bar->StartTick, bar->EndTick());
    rec.AllaBreve = section.AllaBreveOn ? 1 : 0;
    rec.AllaBreveSign = section.AllaBreve;

    // Starts with default settings, which stay in force when the bar has no settings symbol yet.
    TBarInfoAttribut attribut(0);
    if (context.Settings && context.Settings->BarInfo)
        attribut.CopySettingsFrom(*context.Settings->BarInfo);
    // At position 1 the next bar is compared as well: a different time signature or key there
    // counts as a change that follows. In the last bar of the score no next bar is found and the
    // flag keeps its default.
    if (context.Position == 1) {
        if (const TBarInfoObject *next = LaidOutBar(*editor->Geometry(), context.ScoreBar + 1, nullptr)) {
            const TTaktArtFeld *nextField = song->TaktArtList.FieldAtTick(next->StartTick);
            rec.ChangeFollows = (field && nextField && !field->SameSignature(*nextField)) ||
                                song->TuneList.KeyAtBar(next->BarNumber) != song->TuneList.KeyAtBar(bar->BarNumber);
        }
        // The preset applies only to a bar without a settings symbol; stored settings are shown as
        // they are.
        if (rec.ChangeFollows && !context.Settings)
            attribut.BarChangeEnd = 2;
    }

    TBarOptionsDlg dialog(window());
    dialog.setWindowTitle(dialog.windowTitle() + QStringLiteral(" (%1)").arg(bar->BarNumber));
    const QPoint pointer = QCursor::pos();
    // The window is centred on the pointer but kept at least 10 pixels from the top: with the
    // pointer at y 100 and a height of 300 the sum gives -50, so 10 is used.
    dialog.move(pointer.x() - dialog.width() / 2, std::max(10, pointer.y() - dialog.height() / 2));
    const int32_t meter = TimeSignatureIndex(rec.Numerator, rec.Denominator);
    std::string grouping;
    GetBarGroupingText(rec.Numerator, rec.Subdivision, grouping);
    dialog.Setup(context.KeyType, meter, context.Key, grouping, rec, attribut);
    dialog.UpdatePreview();
    // A RunBarDialog function, when set, takes the place of the modal loop. Either way only the
    // result 1 counts as accepted.
    const int shown = Menus().RunBarDialog ? Menus().RunBarDialog(dialog) : dialog.exec();
    if (shown != 1)
        return false;
    // From here on rec and attribut are read as the dialog's answers, so this call has to come
    // before the edits.
    const TBarOptionsResult result = dialog.GetResult(attribut, rec);
    // Leaving before the edit object exists means that an unchanged dialog makes no undo step.
    if (!result.Any())
        return true;

    // The branches below are independent of each other and all write through this one edit; the
    // single Commit at the end makes them one step.
    TSongEdit edit(*song, BarSettingsUndoText);
    if (result.MarkerTextChanged)
        EditBarMarker(edit.Song(), edit.Record(), barStart, barEnd, rec.MarkerText);
    if (result.MarkerFlagChanged) {
        // The staff's own flag: labels from markers, or its global symbols alone.
        const TPageLineTrackObject *staff = line && staffIndex >= 0 && staffIndex < line->StaffCount()
                                                ? line->Staff(staffIndex)
                                                : nullptr;
        // The flag is stored by print track, not by the staff's row in the line, so the row is
        // traced back to its print track. A staff that cannot be traced gives -1 and the flag is
        // left alone.
        const int index = PrintTrackIndex(*score, staff ? staff->PrintTrack : nullptr);
        if (index >= 0)
            edit.AddAlways(DoSetPrintSectionState(edit.Song(), ssGlobalSymbols, arrangement, index, {},
                                                  rec.MarkerLabel ? svGlobalSymbolsAndMeta : svGlobalSymbols, 0));
    }
    if (result.GroupingChanged)
        DoSetBarGrouping(edit.Song(), edit.Record(), rec.Subdivision, rec.RestDisplay);
    if (result.AllaBreveChanged)
        DoSetAllaBreve(edit.Song(), edit.Record(), arrangement, rec.AllaBreve != 0, rec.AllaBreveSign);
    if (result.AttributeChanged) {
        // A bar with a settings symbol has it changed, or deleted when the answers are all
        // defaults. A bar without one gets a symbol only when something differs from the defaults,
        // so the song holds no symbols that say nothing.
        if (context.Settings) {
            if (result.AllDefault)
                edit.AddAlways(DoSymbolEventEdit(edit.Song(), eaDeleteSymbol, arrangement, nullptr, *context.Settings));
            else
                edit.AddAlways(DoSymbolEventEdit(edit.Song(), eaChangeSymbol, arrangement, &attribut,
                                                 *context.Settings));
        } else if (!result.AllDefault) {
            // The new symbol is a temporary that is gone after this statement; the edit must not
            // hold on to the reference.
            edit.AddAlways(DoSymbolEventEdit(edit.Song(), eaInsertSymbol, arrangement, nullptr,
                                             *NewBarSettingsSymbol(barStart, attribut)));
        }
    }
    edit.Commit();
    return true;
}
