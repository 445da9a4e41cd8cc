#include "engine/scorebase.h"

#include "document/song.h"
#include "platform/canvas/canvas.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "notation/chords.h"
#include "notation/harmonicalayout.h"
#include "song/events/attributekinds.h"
#include "song/events/attributes.h"
#include "song/events/midimsg.h"
#include "song/maps/keysigmap.h"

#include <algorithm>
#include <cmath>

void TChordSlots::Reset()
{
    Count = 0;
    Items.fill(nullptr);
    Slots.fill(255);
    Flags.fill(0);
}

bool TChordSlots::Add(TNoteItem *item)
{
    if (Count >= Capacity)
        return false;
    Items[Count] = item;
    Slots[Count] = 255;
    Flags[Count] = 0;
    ++Count;
    return true;
}

TScoreBase::TScoreBase() : TabList(std::make_unique<TTABList>()), staves_(1) {}

TScoreBase::~TScoreBase() = default;

void TScoreBase::AfterPaintElement(TWoxObject *, int32_t, int32_t, int32_t, int32_t, const TElementGeometry &,
                                   int32_t, int32_t)
{
}

TStaffState &TScoreBase::StaffState(int staff)
{
    const size_t index = size_t(std::max(staff, 0));
    if (index >= staves_.size())
        staves_.resize(index + 1);
    return staves_[index];
}

TPrintTrackObject *TScoreBase::PrintTrackOf(int staff) const
{
    if (!Score || !Score->PrintSection || !Score->PrintSection->PrintTrackList)
        return nullptr;
    return Score->PrintSection->PrintTrackList->TrackAt(staff);
}

void TScoreBase::BuildKeyAccidentals(TKeyAccidentals &table, int staff, int32_t key)
{
    const TPrintTrackObject *track = PrintTrackOf(staff);
    if (track && (StaffTypeKeepsKeys(track->KeyType) || track->NoSign))
        table.fill(acNone);
    else
        FillKeyAccidentals(table, key);
    StaffState(staff).WorkKeys = table;
}

void TScoreBase::ResetStaffState()
{
    int count = 1;
    if (Score && Score->PrintSection && Score->PrintSection->PrintTrackList)
        count = std::max(count, Score->PrintSection->PrintTrackList->Count());
    StaffState(count - 1);
    for (TStaffState &staff : staves_) {
        staff.WorkKeys = staff.BaseKeys;
        staff.Chord.Reset();
    }
    slurScans_.clear();
}

void TScoreBase::UpdateLineWidth()
{
    int32_t offset = 0;
    if (ViewMode == vmBandSheet || ViewMode == vmPageEditor) {
        if (Score)
            LineWidth = int32_t(std::trunc(double(PageWidth) - Score->LM - Score->RM));
    } else if (ViewMode == vmStrip) {
        const TPrintTrackObject *track = PrintTrackOf(0);
        offset = track && track->KeyType == 1 ? 0 : 80;
    }
    FirstStaffOffset = offset;
    if (!Score)
        return;
    if (Score->PrintSection && Score->PrintSection->PrintTrackList)
        Score->PrintSection->PrintTrackList->LayoutTrackHeights(offset);
    if (Score->FieldList)
        Score->FieldList->Renumber();
}

uint8_t TScoreBase::StaffKeyAtBar(const TPrintTrackObject &track, int32_t songBar) const
{
    const int32_t key = Keys ? Keys->KeyAtBar(songBar) : DefaultKey;
    // Octave shifts leave the key as it is.
    return TransposeKey(key, ((track.Transpose % 12) + 12) % 12, track.Enharm);
}

uint8_t TScoreBase::NoteHarmonicaButton(const TPrintTrackObject &track, int pitch, int &marking, TMidiMsg *note)
{
    const TNotenAttribut *attribute =
        note && note->Attributes ? note->Attributes->GetNotenAttribut(ArrangementNr) : nullptr;
    const int storedRow = attribute ? attribute->Tab : 0;
    int row = storedRow;
    bool push = attribute && attribute->ChgPress;
    const uint8_t button = HarmonicaButtonForPitch(track.HarmonicaLayout.get(), pitch, row, marking, push);
    if (note && (row != storedRow || push)) {
        note->SetTab(ArrangementNr, row);
        note->SetChgPress(ArrangementNr, push);
    }
    return button;
}

const TRenderContext &TScoreBase::RenderContext() const
{
    if (Context)
        return *Context;
    const int32_t q = Song && Song->ppQTickerRes > 0 ? Song->ppQTickerRes : 96;
    if (!madeContext_ || madeContext_->Ticks().PPQ != q)
        madeContext_ = std::make_shared<TRenderContext>(q);
    return *madeContext_;
}

std::unique_ptr<TBarInfoColl> TScoreBase::NewBarInfos() const
{
    return std::make_unique<TBarInfoColl>(SpacingMode == 1, RenderContext().Layout);
}

int32_t TScoreBase::ScaledTicks(int32_t ticksAt96) const
{
    const int64_t q = std::max<int64_t>(1, Ticks().PPQ);
    return int32_t(std::max<int64_t>(1, (int64_t(ticksAt96) * q + 48) / 96));
}

std::string TScoreBase::TransposedChordText(const std::string &text, const TAttributeList *attributes,
                                            int32_t semitones, bool fontCoding, bool sharpFlag, bool showH) const
{
    std::string root = ChordTextNamePart(text);
    TChordSymbolRec chord;
    if (!ParseChordSymbol(chord, root, showH))
        return text;
    // The step row: semitones in 0..11, one more above 6 (rows 0..12).
    int32_t step = ((semitones % 12) + 12) % 12;
    if (step > 6)
        ++step;
    const uint8_t key = Keys ? Keys->KeyAtBar(0) : DefaultKey;
    const TChordAttribut *attribute = attributes ? attributes->GetChord(ArrangementNr) : nullptr;
    const bool alternative = attribute && attribute->Enharm == 1;
    TransposeChord(chord, root, 0, step, showH, alternative ? !sharpFlag : sharpFlag, key, 0, alternative);
    FormatChordSymbol(chord, root, fontCoding);
    return root;
}

TScoreBase::TPaintScope::TPaintScope(TScoreBase &engine, TWOX_Canvas &canvas) : engine_(engine)
{
    if (engine_.paintDepth_++ > 0)
        return;
    const TPrintSectionData *section = engine_.Score ? engine_.Score->PrintSection.get() : nullptr;
    engine_.paintStyle_ = engine_.RenderContext().Style(canvas.PixelsPerInch(), engine_.Zoom, section);
    installed_.emplace(engine_.paintStyle_);
}

TScoreBase::TPaintScope::~TPaintScope()
{
    --engine_.paintDepth_;
}
