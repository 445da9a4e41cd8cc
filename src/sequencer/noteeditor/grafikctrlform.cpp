/*
 * Runs the controller panel: the view buttons choose what the lane shows or bring up the score
 * strip, and sliders, the compressor and strokes in the lane become edits. SetPart binds song,
 * track and part, and without a part the edit methods send nothing. An edit is built as a list of
 * copied or new events and handed to TEditorForm; the song is never written here. viewKind_ ties
 * the methods together: the view buttons set it through StoreView, and SetPart, SetView, erasing
 * and scaling decide by it. scope_ tells drum tracks (2) from others (1) and so governs the
 * single-key filter.
 */
#include "sequencer/noteeditor/grafikctrlform.h"

#include "editing/events/eventoperations.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/sliders/scrollcomponent.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/textbttn.h"
#include "document/song.h"
#include "document/songchange.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "sequencer/noteeditor/ctrlpicker.h"
#include "sequencer/noteeditor/ctrlroll.h"
#include "sequencer/noteeditor/editorform.h"
#include "sequencer/noteeditor/multigridform.h"
#include "sequencer/seqsettings.h"
#include "sequencer/noteeditor/velcompress.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/midimsg.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrcontrol.h"
#include "song/instruments/instrdef.h"
#include "song/instruments/instrlib.h"

#include <QLabel>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace {

// Group 1 joins the five view buttons and group 2 draw and erase; 3 and 4 belong to the two
// toggles that may also stand up, and 0 is passed for the rest. EinzelVolBttn is passed 0 as well
// but gets group 3 right after.
TC2_SpeedBttn *GcfButton(QWidget *parent, const char *name, int group)
{
    auto *button = new TC2_SpeedBttn(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->SetGroupIndex(group);
    return button;
}

}  // namespace

TGraficCtrlForm::TGraficCtrlForm(QWidget *parent, TEditorForm &editor) : QWidget(parent), editor_(editor)
{
    setObjectName(QStringLiteral("GraficCtrlEditor"));
    NotenBttn = GcfButton(this, "NotenBttn", 1);
    KeyVolBttn = GcfButton(this, "KeyVolBttn", 1);
    KeyVolBttn->SetDown(true);
    EinzelVolBttn = GcfButton(this, "EinzelVolBttn", 0);
    EinzelVolBttn->SetGroupIndex(3);
    EinzelVolBttn->SetAllowAllUp(true);
    EinzelVolBttn->SetCaption("1");
    PitchBttn = GcfButton(this, "PitchBttn", 1);
    CtrlBttn = GcfButton(this, "CtrlBttn", 1);
    ChangeCtrlBttn = new TC2_TextBttn(this);
    ChangeCtrlBttn->setObjectName(QStringLiteral("ChangeCtrlBttn"));
    ChangeCtrlBttn->SetCaption("...");
    KeyPressBttn = GcfButton(this, "KeyPressBttn", 1);
    ChangePressureBtn = GcfButton(this, "ChangePressureBtn", 4);
    ChangePressureBtn->SetAllowAllUp(true);
    ChangePressureBtn->SetCaption("P");
    Func_InsBtn = GcfButton(this, "Func_InsBtn", 2);
    Func_InsBtn->SetCaption("/");
    Func_InsBtn->SetDown(true);
    Func_DelBtn = GcfButton(this, "Func_DelBtn", 2);
    Func_DelBtn->SetCaption("x");
    Func_GridBtn = GcfButton(this, "Func_GridBtn", 0);
    Func_GridBtn->SetCaption("#");
    Func_CompressorBtn = GcfButton(this, "Func_CompressorBtn", 0);
    Func_CompressorBtn->SetCaption("C");
    InsertVelScroller = new TScrollComponent(this);
    InsertVelScroller->setObjectName(QStringLiteral("InsertVelScroller"));
    InsertVelScroller->SetScrollKind(gkVerticalBar);
    InsertVelScroller->SetMaxValue(127);
    InsertVelScroller->SetMinValue(1);
    DeltaScroller = new TScrollComponent(this);
    DeltaScroller->setObjectName(QStringLiteral("DeltaScroller"));
    DeltaScroller->SetScrollKind(gkVerticalBar);
    // A signed percentage: DeltaScrollerMouseUp changes velocities by at most half their value,
    // and 0 changes nothing.
    DeltaScroller->SetMaxValue(50);
    DeltaScroller->SetMinValue(-50);
    InsVolLabel = new QLabel(this);
    InsVolLabel->setObjectName(QStringLiteral("InsVolLabel"));
    DeltaVolScrollerLabel = new QLabel(QStringLiteral("%"), this);
    DeltaVolScrollerLabel->setObjectName(QStringLiteral("DeltaVolScrollerLabel"));
    scale_ = new TCtrlMetric(this);
    lane_ = new TCtrlRoll(this);
    lane_->SetOwner(this);
    // Agrees with KeyVolBttn set down above: lane and scale start as the velocity view with the
    // same range kind. StoreView is not called, so building the form leaves the stored view
    // setting alone.
    lane_->SetLane(TLaneKind::Velocity, 0, -1, 1);
    scale_->SetRangeKind(1);

    connect(NotenBttn, &TC2_SpeedBttn::OnClick, this, [this] { NotenBttnClick(); });
    connect(KeyVolBttn, &TC2_SpeedBttn::OnClick, this, [this] { KeyVolBttnClick(); });
    connect(EinzelVolBttn, &TC2_SpeedBttn::OnClick, this, [this] { EinzelVolBttnClick(); });
    connect(PitchBttn, &TC2_SpeedBttn::OnClick, this, [this] { PitchBttnClick(); });
    connect(CtrlBttn, &TC2_SpeedBttn::OnClick, this, [this] { CtrlBttnClick(); });
    connect(ChangeCtrlBttn, &TC2_TextBttn::OnClick, this, [this] { ChangeCtrlBttnClick(); });
    connect(KeyPressBttn, &TC2_SpeedBttn::OnClick, this, [this] { KeyPressBttnClick(); });
    connect(ChangePressureBtn, &TC2_SpeedBttn::OnClick, this, [this] { ChangePressureBtnClick(); });
    connect(Func_InsBtn, &TC2_SpeedBttn::OnClick, this, [this] { FuncInsBtnClick(); });
    connect(Func_DelBtn, &TC2_SpeedBttn::OnClick, this, [this] { FuncDelBtnClick(); });
    connect(Func_CompressorBtn, &TC2_SpeedBttn::OnClick, this, [this] { Func_CompressorBtnClick(); });
    // The sliders act when the mouse is released, so one drag gives one edit and not one for each
    // value it passes.
    connect(InsertVelScroller, &TScrollComponent::OnMouseUp, this, [this](Qt::MouseButton) { InsertVelScrollerMouseUp(); });
    connect(DeltaScroller, &TScrollComponent::OnMouseUp, this, [this](Qt::MouseButton) { DeltaScrollerMouseUp(); });

    // The score strip, when the score editors registered it; else no notes view.
    strip_ = MakeScoreStrip(this);
    // strip_ stays null when no maker is registered, so each later use of it tests the pointer
    // first.
    if (strip_) {
        strip_->setObjectName(QStringLiteral("FixScoreEditor"));
        strip_->hide();
    }
    NotenBttn->setEnabled(false);
    SetFunctionButtons(false, false);
    // The compressor works in the velocity view.
    Func_CompressorBtn->setEnabled(false);
    // In MIDI a note-on with velocity 0 means note-off, so velocities from the setting and the
    // sliders are held to 1 to 127.
    InsertVelScroller->SetValue(std::clamp(SeqIntSetting(sidInsertVelocity), 1, 127));
    DeltaScroller->SetValue(0);
    TranslateCaptions();
    // Nothing can be chosen before a part is attached; SetPart enables these buttons again as the
    // view and the track allow.
    for (QWidget *w : {static_cast<QWidget *>(KeyVolBttn), static_cast<QWidget *>(EinzelVolBttn),
                       static_cast<QWidget *>(PitchBttn), static_cast<QWidget *>(CtrlBttn),
                       static_cast<QWidget *>(ChangeCtrlBttn), static_cast<QWidget *>(KeyPressBttn),
                       static_cast<QWidget *>(ChangePressureBtn)})
        w->setEnabled(false);
    resize(476, 126);
}

TGraficCtrlForm::~TGraficCtrlForm() = default;

const TInstrLib *TGraficCtrlForm::Library() const { return editor_.Library(); }

void TGraficCtrlForm::TranslateCaptions()
{
    auto hint = [](QWidget *w, int32_t id) { w->setToolTip(ToQString(TranslateE(id))); };
    hint(NotenBttn, 6100);
    hint(KeyVolBttn, 6101);
    hint(EinzelVolBttn, 6102);
    hint(PitchBttn, 6103);
    hint(CtrlBttn, 6104);
    hint(ChangeCtrlBttn, 6105);
    hint(KeyPressBttn, 6106);
    hint(ChangePressureBtn, 6107);
    hint(Func_InsBtn, 6108);
    hint(Func_DelBtn, 6109);
    hint(Func_GridBtn, 6110);
    hint(InsertVelScroller, 6116);
    hint(DeltaScroller, 6117);
    KeyVolBttn->SetCaption(TranslateE(6112));
    NotenBttn->SetCaption(TranslateE(6111));
    PitchBttn->SetCaption(TranslateE(6113));
    // These texts are kept as members because captions and tool tips change later with the
    // pressure toggle and the marks, without a new translation.
    channelPressureText_ = TranslateE(6114);
    keyPressureText_ = TranslateE(6115);
    insertVelocityText_ = TranslateE(6116);
    markedVelocityText_ = TranslateE(6118);
    // The caption is chosen by the toggle, so translating again keeps the pressure kind that is in
    // use.
    KeyPressBttn->SetCaption(ChangePressureBtn->Down() ? keyPressureText_ : channelPressureText_);
    // Filled only while empty: a name taken from the device or the picker must survive a new
    // translation.
    if (CtrlBttn->Caption().empty())
        CtrlBttn->SetCaption("Ctrl " + std::to_string(SeqIntSetting(sidCtrlNumber)));
    InsVolLabel->setText(QStringLiteral("Vel."));
}

void TGraficCtrlForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutControls();
}

void TGraficCtrlForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The layout takes its widths and label heights from the font, and a font change need not
    // bring a resize event with it.
    if (event->type() == QEvent::FontChange)
        LayoutControls();
}

void TGraficCtrlForm::LayoutControls()
{
    const int w = width(), h = height();
    // Five button rows share the height: at the starting height of 126 each is 25 high and one
    // pixel stays free at the bottom.
    const int a = h / 5;
    // The lane starts where the note grid above it starts for the font.
    const int g = ToolColumnGrowth(font());
    NotenBttn->setGeometry(2, 0, 120 + g, a);
    KeyVolBttn->setGeometry(23, a, 99 + g, a);
    EinzelVolBttn->setGeometry(2, a, 22, a);
    PitchBttn->setGeometry(2, 2 * a, 120 + g, a);
    CtrlBttn->setGeometry(23, 3 * a, 99 + g, a);
    ChangeCtrlBttn->setGeometry(2, 3 * a, 22, a);
    KeyPressBttn->setGeometry(23, 4 * a, 99 + g, a);
    ChangePressureBtn->setGeometry(2, 4 * a, 22, a);
    scale_->setGeometry(172 + g, 0, 38, h);
    // The 232 is the lane's left edge of 210 plus 22 for the function buttons and a gap. At a
    // width of 476 without growth the lane is 244 wide and ends at 454, and the buttons begin at
    // 456. In a very narrow form the width stops at 0 instead of going negative.
    lane_->setGeometry(210 + g, 0, std::max(0, w - 232 - g), h);
    if (strip_)
        strip_->setGeometry(lane_->geometry());
    lane_->UpdateLineLevels();
    const int third = std::max(0, (h - 2) / 3);
    Func_InsBtn->setGeometry(w - 20, 0, 20, third);
    Func_DelBtn->setGeometry(w - 20, third, 20, third);
    Func_GridBtn->setGeometry(w - 20, 2 * third, 20, third);
    // Shares the third place with the grid button, which works because SetFunctionButtons never
    // shows both at once.
    Func_CompressorBtn->setGeometry(w - 20, 2 * third, 20, third);
    // The two sliders between the buttons and the scale, their labels below them.
    const int labelHeight = std::max(14, InsVolLabel->fontMetrics().height());
    const int sliderHeight = std::max(0, h - labelHeight);
    // QRect::right() is the last pixel inside, so adding 2 leaves one free column. Without growth
    // NotenBttn ends at 121, this slider covers 123 to 144, the next one 146 to 167, and the scale
    // starts at 172.
    InsertVelScroller->setGeometry(NotenBttn->geometry().right() + 2, 0, 22, sliderHeight);
    InsVolLabel->setGeometry(InsertVelScroller->x(), sliderHeight,
                             std::max(24, InsVolLabel->fontMetrics().horizontalAdvance(InsVolLabel->text()) + 2), labelHeight);
    DeltaScroller->setGeometry(InsertVelScroller->geometry().right() + 2, 0, 22, sliderHeight);
    // With a large font the velocity label becomes wider than its slider; the percent label then
    // moves right so that the two do not overlap.
    DeltaVolScrollerLabel->setGeometry(std::max(DeltaScroller->x() + 5, InsVolLabel->geometry().right() + 3), sliderHeight,
                                       std::max(18, DeltaVolScrollerLabel->fontMetrics().horizontalAdvance(QStringLiteral("%")) + 2),
                                       labelHeight);
}

void TGraficCtrlForm::SetFunctionButtons(bool enabled, bool compressor)
{
    // The first argument governs draw and erase, the second decides which button gets the shared
    // third place. The compressor button is only shown here; KeyVolBttnClick enables it.
    Func_InsBtn->setEnabled(enabled);
    Func_DelBtn->setEnabled(enabled);
    if (compressor) {
        Func_CompressorBtn->show();
        Func_GridBtn->hide();
    } else {
        Func_CompressorBtn->hide();
        // The grid function is not built yet: shown with the others, never enabled.
        Func_GridBtn->setVisible(enabled);
        Func_GridBtn->setEnabled(false);
    }
}

// ---- The part -----------------------------------------------------------------------

bool TGraficCtrlForm::DeviceController(uint8_t &number, uint8_t &rangeKind, std::string &name) const
{
    // The three results are written only when the device defines the controller. On false they
    // keep the caller's values, and CtrlBttnClick relies on that for its defaults.
    const TInstrLib *library = Library();
    const TTrackHeader *track = song_ && track_ >= 0 ? song_->Track(track_) : nullptr;
    if (!library || !track || !track->InstrDef)
        return false;
    TInstrResolution resolution;
    // Codes from irNoDevice upwards count as having no device; the pointer is tested as well
    // before it is used.
    if (library->ResolveInstrDef(*track->InstrDef, resolution) >= irNoDevice || !resolution.Device)
        return false;
    // Clamped before it is narrowed to a byte: a setting of 300 would otherwise wrap to 44 and
    // find a different controller.
    const TController *controller =
        resolution.Device->FindControllerByNumber(uint8_t(std::clamp(SeqIntSetting(sidCtrlNumber), 0, 127)));
    if (!controller)
        return false;
    number = controller->CtrlNr;
    rangeKind = controller->GetRangeKind();
    name = controller->Name;
    return true;
}

void TGraficCtrlForm::SetPart(const TTapeSong *song, int track, const TPart *part, double zoom, int32_t position)
{
    // Also the way to detach: a null song or part, or a negative track, disables the buttons and
    // still passes the empty state to the lane, so that it does not go on showing the former part.
    song_ = song;
    track_ = track;
    part_ = part;
    // A zoom that is not finite or not above 0 is ignored and the last good one stays in use for
    // lane and strip.
    if (std::isfinite(zoom) && zoom > 0)
        zoom_ = zoom;
    const bool attached = song && track >= 0 && part;
    for (QWidget *w : {static_cast<QWidget *>(KeyVolBttn), static_cast<QWidget *>(PitchBttn),
                       static_cast<QWidget *>(CtrlBttn), static_cast<QWidget *>(KeyPressBttn)})
        w->setEnabled(attached);
    NotenBttn->setEnabled(attached && strip_);
    ChangeCtrlBttn->setEnabled(attached && viewKind_ == cvController);
    ChangePressureBtn->setEnabled(attached && (viewKind_ == cvKeyPressure || viewKind_ == cvChannelPressure));
    // Starts at 1 and becomes 2 only when the instrument resolves to drums, so a track without an
    // instrument or a device is treated as melodic.
    scope_ = 1;
    if (attached) {
        const TInstrLib *library = Library();
        const TTrackHeader *header = song->Track(track);
        TInstrResolution resolution;
        if (library && header && header->InstrDef) {
            const TInstrResolveCode code = library->ResolveInstrDef(*header->InstrDef, resolution);
            if (code < irNoDevice)
                scope_ = code == irDrums ? 2 : 1;
        }
        uint8_t number = 0, kind = 0;
        std::string name;
        if (DeviceController(number, kind, name))
            CtrlBttn->SetCaption(FirstBytesWhole(name, 12));
    }
    lane_->SetPart(song, track, part, zoom_, 0, 0);
    if (scope_ == 2) {
        EinzelVolBttn->setEnabled(attached && viewKind_ == cvVelocity);
        // The filter belongs to the velocity lane; the click methods of the other lane views set
        // theirs to -1, which means no filter.
        if (viewKind_ == cvVelocity || viewKind_ == cvNone)
            lane_->SetKeyFilter(DrumFilter());
    } else {
        EinzelVolBttn->setEnabled(false);
        if (viewKind_ == cvVelocity || viewKind_ == cvNone)
            lane_->SetKeyFilter(-1);
    }
    lane_->UpdateLineLevels();
    lane_->SetPlayPosition(position);
    if (strip_) {
        // The strip is set up again only for a different part. When Reattach passes the same one,
        // the notes reach a visible strip through Rebuild in RefreshLanes.
        if (strip_->Part() != part)
            strip_->SetTrack(song, track, part, zoom_, false);
        strip_->SetPlayPosition(position);
    }
}

void TGraficCtrlForm::Reattach()
{
    // The part may have left the track since it was attached, so the song is asked before the
    // pointer is used again. If it is gone, the form detaches but keeps the song. In both cases
    // the play position starts again at 0.
    if (song_ && part_ && song_->PartInTrack(track_, part_))
        SetPart(song_, track_, part_, zoom_, 0);
    else
        SetPart(song_, -1, nullptr, zoom_, 0);
}

void TGraficCtrlForm::SetPlayPosition(int32_t tick)
{
    // A hidden view is not moved during playback. Start bar and zoom do go to a hidden lane as
    // well, because ShowLane only makes it visible and sets neither.
    if (lane_->isVisible())
        lane_->SetPlayPosition(tick);
    if (strip_ && strip_->isVisible())
        strip_->SetPlayPosition(tick);
}

void TGraficCtrlForm::SetStartBar(int32_t bar)
{
    lane_->SetStartBar(bar);
    if (strip_)
        strip_->SetStartBar(bar, true);
}

void TGraficCtrlForm::SetZoom(double zoom)
{
    // zoom_ is handed on again by SetPart and NotenBttnClick, so a bad value must not be stored
    // even once.
    if (!std::isfinite(zoom) || zoom <= 0)
        return;
    zoom_ = zoom;
    lane_->SetZoom(zoom);
    if (strip_)
        strip_->SetZoom(zoom, strip_->isVisible());
}

void TGraficCtrlForm::SetLoopRange(int32_t start, int32_t end)
{
    loopStart_ = start;
    loopEnd_ = end;
}

int TGraficCtrlForm::SelectedDrumKey() const { return editor_.SelectedDrumKey(); }

// Returns -1, no filter, while the toggle is up. The key is asked of the editor each time, so a
// drum key chosen in the meantime counts at the next call.
int TGraficCtrlForm::DrumFilter() const { return EinzelVolBttn->Down() ? SelectedDrumKey() : -1; }

bool TGraficCtrlForm::SingleKey() const { return EinzelVolBttn->Down(); }

void TGraficCtrlForm::SetDrumKey(int key)
{
    // Ignoring the key in the other cases loses nothing, since DrumFilter fetches the current one
    // when the toggle or the velocity view needs it.
    if (scope_ == 2 && lane_->isVisible() && EinzelVolBttn->Down())
        lane_->SetKeyFilter(key);
}

void TGraficCtrlForm::RefreshLanes()
{
    lane_->NotesChanged();
    if (strip_ && strip_->isVisible())
        strip_->Rebuild();
}

void TGraficCtrlForm::RefreshLanes(const std::vector<TChangedPartBars> &parts)
{
    // The tempo lane shows no notes; without a song the bars have no ticks.
    if (parts.empty() || !lane_->Song || lane_->Lane() == TLaneKind::Tempo) {
        RefreshLanes();
        return;
    }
    for (const TChangedPartBars &p : parts)
        lane_->NotesChangedInBars(lane_->Song->TaktArtList, p.FromBar, p.ToBar);
    // The strip is rebuilt as a whole, so this stands after the loop and runs once, however many
    // parts changed.
    if (strip_ && strip_->isVisible())
        strip_->Rebuild();
}

void TGraficCtrlForm::UpdateVelocityScroller()
{
    TNoteList marked;
    editor_.GetMarkedNotes(marked);
    // The slider has two meanings: without marks it shows the velocity for notes to be inserted,
    // with marks that of the last note in the marked list. Marks of 60 and 90 in that order show
    // 90. The tool tip names the meaning in force, and InsertVelScrollerMouseUp makes the same
    // distinction.
    if (marked.empty()) {
        InsertVelScroller->SetValue(std::clamp(SeqIntSetting(sidInsertVelocity), 1, 127));
        InsertVelScroller->setToolTip(ToQString(insertVelocityText_));
    } else {
        InsertVelScroller->SetValue(std::clamp(int(marked.back()->Velocity), 1, 127));
        InsertVelScroller->setToolTip(ToQString(markedVelocityText_));
    }
    lane_->NotesChanged();
}

bool TGraficCtrlForm::WheelOverLane(QPoint &screenPoint) const
{
    if (!lane_->isVisible())
        return false;
    const QPoint local = lane_->mapFromGlobal(screenPoint);
    if (!lane_->rect().contains(local))
        return false;
    // The point is both input and result: on a hit its height becomes the lane's top edge while
    // the horizontal place stays. On a miss it is left as it came.
    screenPoint = lane_->mapToGlobal(QPoint(local.x(), 0));
    return true;
}

// ---- Views ------------------------------------------------------------------------

void TGraficCtrlForm::StoreView(uint8_t kind, bool setting)
{
    // Has to follow each change of view, because SetView skips a kind that equals it.
    viewKind_ = kind;
    if (setting)
        SetSeqIntSetting(sidControlView, kind);
}

void TGraficCtrlForm::ShowLane(bool sliders)
{
    // The sliders change note velocities, so only KeyVolBttnClick asks for them; the other lane
    // views hide them.
    for (QWidget *w : {static_cast<QWidget *>(InsertVelScroller), static_cast<QWidget *>(DeltaScroller),
                       static_cast<QWidget *>(InsVolLabel), static_cast<QWidget *>(DeltaVolScrollerLabel)})
        w->setVisible(sliders);
    lane_->show();
    scale_->show();
    if (strip_)
        strip_->hide();
}

void TGraficCtrlForm::NotenBttnClick()
{
    // SetView calls this directly, past the disabled button, so the conditions are tested here
    // too. A refusal leaves the present view and its setting as they are.
    if (!strip_ || !NotenBttn->isEnabled())
        return;
    NotenBttn->SetDown(true);
    for (QWidget *w : {static_cast<QWidget *>(InsertVelScroller), static_cast<QWidget *>(DeltaScroller),
                       static_cast<QWidget *>(InsVolLabel), static_cast<QWidget *>(DeltaVolScrollerLabel),
                       static_cast<QWidget *>(lane_), static_cast<QWidget *>(scale_)})
        w->hide();
    // While hidden the strip misses the rebuilds of RefreshLanes, so it is loaded afresh when it
    // appears and scrolled to the bar where the lane stands.
    if (!strip_->isVisible()) {
        strip_->show();
        strip_->SetTrack(song_, track_, part_, zoom_, false);
        strip_->SetStartBar(lane_->StartBar, true);
    }
    ChangeCtrlBttn->setEnabled(false);
    EinzelVolBttn->setEnabled(false);
    ChangePressureBtn->setEnabled(false);
    StoreView(cvScore, true);
    SetFunctionButtons(false, false);
}

void TGraficCtrlForm::KeyVolBttnClick()
{
    KeyVolBttn->SetDown(true);
    ShowLane(true);
    scale_->SetRangeKind(1);
    int filter = -1;
    if (scope_ == 2) {
        EinzelVolBttn->setEnabled(part_ != nullptr);
        filter = DrumFilter();
    } else
        EinzelVolBttn->setEnabled(false);
    lane_->SetLane(TLaneKind::Velocity, 0, filter, 1);
    // Draw and erase are disabled in this view, so an erase mode left over from another view could
    // not be switched off by hand. It is reset here, and the button is set down to match.
    lane_->SetDrawMode();
    Func_InsBtn->SetDown(true);
    ChangePressureBtn->setEnabled(false);
    ChangeCtrlBttn->setEnabled(false);
    StoreView(cvVelocity, true);
    SetFunctionButtons(false, true);
    Func_CompressorBtn->setEnabled(true);
}

void TGraficCtrlForm::PitchBttnClick()
{
    PitchBttn->SetDown(true);
    ShowLane(false);
    // Scale and lane must get the same range kind, or the values written beside the lane would not
    // fit what is drawn in it.
    scale_->SetRangeKind(6);
    lane_->SetLane(TLaneKind::PitchBend, 0, -1, 6);
    EinzelVolBttn->setEnabled(false);
    ChangeCtrlBttn->setEnabled(false);
    ChangePressureBtn->setEnabled(false);
    StoreView(cvPitchBend, true);
    SetFunctionButtons(true, false);
}

void TGraficCtrlForm::CtrlBttnClick()
{
    CtrlBttn->SetDown(true);
    ShowLane(false);
    // The controller of the setting: with its device's range kind when the
    // device defines it, else the setting's number with the plain range.
    uint8_t number = uint8_t(std::clamp(SeqIntSetting(sidCtrlNumber), 0, 127));
    uint8_t kind = 1;
    std::string name;
    // When the device does not know the controller, number and kind keep the values set above, and
    // the caption shows the plain number.
    if (DeviceController(number, kind, name))
        CtrlBttn->SetCaption(FirstBytesWhole(name, 12));
    else
        CtrlBttn->SetCaption("Ctrl " + std::to_string(number));
    scale_->SetRangeKind(kind);
    lane_->SetLane(TLaneKind::Controller, number, -1, kind);
    ChangeCtrlBttn->setEnabled(part_ != nullptr);
    ChangePressureBtn->setEnabled(false);
    EinzelVolBttn->setEnabled(false);
    StoreView(cvController, true);
    SetFunctionButtons(true, false);
}

void TGraficCtrlForm::ChangeCtrlBttnClick()
{
    if (!song_ || track_ < 0)
        return;
    TControllerWahlDlg dialog(this);
    dialog.Prepare(Library(), song_, track_, SeqIntSetting(sidCtrlNumber));
    const QPoint corner = CtrlBttn->mapToGlobal(QPoint(40, 0));
    // Places the dialog's lower edge at the top of the button: with the button at screen height
    // 700 and a dialog 300 high, it opens at 400.
    dialog.move(corner.x(), corner.y() - dialog.height());
    // RunControllerPicker, when set, stands in for the modal loop and must return 1 to accept, the
    // value of QDialog::Accepted.
    if ((RunControllerPicker ? RunControllerPicker(dialog) : dialog.exec()) != 1)
        return;
    // Stored first, because CtrlBttnClick reads the number back from the setting.
    SetSeqIntSetting(sidCtrlNumber, dialog.GetController());
    CtrlBttn->SetCaption(dialog.GetShortName());
    CtrlBttnClick();
}

void TGraficCtrlForm::KeyPressBttnClick()
{
    KeyPressBttn->SetDown(true);
    ShowLane(false);
    scale_->SetRangeKind(1);
    ChangePressureBtn->setEnabled(part_ != nullptr);
    // One button serves two views; the small toggle beside it decides between pressure for single
    // keys and pressure for the whole channel.
    const uint8_t kind = ChangePressureBtn->Down() ? cvKeyPressure : cvChannelPressure;
    lane_->SetLane(kind == cvKeyPressure ? TLaneKind::KeyPressure : TLaneKind::ChannelPressure, 0, -1, 1);
    KeyPressBttn->SetCaption(kind == cvKeyPressure ? keyPressureText_ : channelPressureText_);
    EinzelVolBttn->setEnabled(false);
    ChangeCtrlBttn->setEnabled(false);
    StoreView(kind, true);
    SetFunctionButtons(true, false);
}

void TGraficCtrlForm::ChangePressureBtnClick()
{
    if (!lane_->isVisible())
        return;
    // The toggle is enabled only in the two pressure views, so scale, sliders and function buttons
    // already fit and just the lane has to change.
    const bool key = ChangePressureBtn->Down();
    KeyPressBttn->SetCaption(key ? keyPressureText_ : channelPressureText_);
    lane_->SetLane(key ? TLaneKind::KeyPressure : TLaneKind::ChannelPressure, 0, -1, 1);
    // The setting follows only a view button.
    StoreView(key ? cvKeyPressure : cvChannelPressure, false);
}

void TGraficCtrlForm::EinzelVolBttnClick()
{
    if (scope_ == 2 && lane_->isVisible())
        lane_->SetKeyFilter(DrumFilter());
}

void TGraficCtrlForm::FuncInsBtnClick() { lane_->SetDrawMode(); }

void TGraficCtrlForm::FuncDelBtnClick() { lane_->SetEraseMode(); }

void TGraficCtrlForm::SetView(uint8_t kind, bool singleKey)
{
    // For a kind already shown nothing is done, and singleKey is not looked at.
    if (kind == viewKind_)
        return;
    switch (kind) {
    case cvVelocity:
        // The toggle goes down before KeyVolBttnClick, which reads it through DrumFilter when it
        // sets up the lane.
        if (singleKey) {
            EinzelVolBttn->SetDown(true);
            EinzelVolBttnClick();
        }
        KeyVolBttnClick();
        break;
    case cvKeyPressure:
        // KeyPressBttnClick takes the pressure kind from this toggle, so it must be set first; the
        // channel case below sets it up for the same reason.
        ChangePressureBtn->SetDown(true);
        KeyPressBttnClick();
        break;
    case cvController: CtrlBttnClick(); break;
    case cvChannelPressure:
        ChangePressureBtn->SetDown(false);
        KeyPressBttnClick();
        break;
    case cvPitchBend: PitchBttnClick(); break;
    case cvScore: NotenBttnClick(); break;
    default: break;
    }
}

// ---- Sliders ----------------------------------------------------------------------

void TGraficCtrlForm::ChangeVelocities(TNoteList newNotes, TNoteList)
{
    // An empty list sends no edit, so a slider released without effect leaves no undo step. The
    // old notes are accepted but not used, as a change carries only the new versions.
    if (!part_ || newNotes.empty())
        return;
    // Changed in place: each note keeps its place among notes of its key that touch it.
    editor_.DoPartNoteEdit(neChange, ControllerRollEditor, track_, *part_, std::move(newNotes));
    lane_->NotesChanged();
}

// The velocities of the marked notes or of the part compressed, expanded
// or shifted as the compressor dialog chose, as one step.
void TGraficCtrlForm::Func_CompressorBtnClick()
{
    TCompressorFuncDlg dialog(this);
    // The dialog fetches its notes through this function, from the whole part or from the marks.
    // Capturing this is sound because the dialog ends with this call.
    dialog.SetNoteSource([this](bool whole, TNoteList &list) {
        if (whole)
            editor_.GetPartNotes(list);
        else
            editor_.GetMarkedNotes(list);
    });
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (dialog.Notes().empty()) {
        ShowMessageBoxById(this, 12150, 12241, 0);
        return;
    }
    TNoteList changed;
    for (const auto &note : dialog.Notes()) {
        const int32_t velocity = CompressedVelocity(note->Velocity, dialog.Kind(), dialog.Minimum(),
                                                    dialog.Maximum(), dialog.Lowest(), dialog.Highest());
        // Notes whose velocity stays the same are left out; if none remains, ChangeVelocities
        // sends nothing.
        if (velocity == note->Velocity)
            continue;
        auto copy = TNoteMsg::CreateCopy(*note);
        copy->Velocity = uint8_t(velocity);
        changed.push_back(std::move(copy));
    }
    ChangeVelocities(std::move(changed), {});
    // ChangeVelocities updates only the lane; this call also rebuilds a visible score strip.
    RefreshLanes();
}

void TGraficCtrlForm::InsertVelScrollerMouseUp()
{
    const int velocity = std::clamp(int(InsertVelScroller->GetValue()), 1, 127);
    TNoteList marked;
    editor_.GetMarkedNotes(marked);
    // Without marks no note is edited: the value goes to the editor for coming insertions and into
    // the setting, from which UpdateVelocityScroller restores the slider.
    if (marked.empty()) {
        editor_.SetInsertVelocity(velocity);
        SetSeqIntSetting(sidInsertVelocity, velocity);
        return;
    }
    TNoteList changed;
    TNoteList old;
    for (auto &note : marked) {
        // With marks of 60, 90 and 100 and the slider at 90, only the first and the last are
        // changed.
        if (note->Velocity == velocity)
            continue;
        auto copy = TNoteMsg::CreateCopy(*note);
        copy->Velocity = uint8_t(velocity);
        changed.push_back(std::move(copy));
        // Moving empties the pointer in the marked list, so the copy above has to be taken first.
        old.push_back(std::move(note));
    }
    ChangeVelocities(std::move(changed), std::move(old));
}

void TGraficCtrlForm::DeltaScrollerMouseUp()
{
    int filter = -1;
    if (scope_ == 2) {
        EinzelVolBttn->setEnabled(true);
        filter = DrumFilter();
    }
    const int percent = DeltaScroller->GetValue();
    if (!part_ || percent == 0)
        return;
    TNoteList notes;
    editor_.GetMarkedNotes(notes);
    // Marked notes take precedence and are changed whatever their key. Without marks the whole
    // part is taken, or just the notes of the selected drum key when the toggle is down on a drum
    // track.
    if (notes.empty()) {
        editor_.GetPartNotes(notes);
        if (filter >= 0)
            std::erase_if(notes, [&](const std::unique_ptr<TNoteMsg> &n) { return n->Key != filter; });
    }
    TNoteList changed, old;
    for (auto &note : notes) {
        const int v = note->Velocity;
        // The change is a share of each note's own velocity, cut to a whole number. At 25 percent
        // a velocity of 90 changes by 22, to 112, or to 68 at minus 25. At 50 percent 120 would
        // reach 180 and is held at 127. A velocity of 9 at 10 percent changes by 0 and is skipped.
        const int delta = int(std::trunc(std::abs(percent) / 100.0 * v));
        const int velocity = std::clamp(percent > 0 ? v + delta : v - delta, 1, 127);
        if (velocity == v)
            continue;
        auto copy = TNoteMsg::CreateCopy(*note);
        copy->Velocity = uint8_t(velocity);
        changed.push_back(std::move(copy));
        old.push_back(std::move(note));
    }
    ChangeVelocities(std::move(changed), std::move(old));
    // The marked notes may have new velocities now, so the other slider is set again from them.
    UpdateVelocityScroller();
}

// ---- The lane's requests -------------------------------------------------------------

void TGraficCtrlForm::WOXFarbverlaufClick() { editor_.Activate(); }

void TGraficCtrlForm::MarksChanged() { editor_.NotifyMarksChanged(); }

void TGraficCtrlForm::ShowPartAtTick(const TPart *part, int track, int32_t tick)
{
    editor_.SwitchToPart(part, track, tick);
}

void TGraficCtrlForm::ApplyDrawnVelocities(const TPointList &points, int32_t startTick, double ticksPerPixel,
                                           double pixelsPerValue, int keyFilter)
{
    // A single point makes no stroke, so there is no line to take values from; the other drawing
    // methods apply the same test.
    if (!part_ || points.size() < 2)
        return;
    TNoteList changed = DrawnVelocities({points, startTick, ticksPerPixel, pixelsPerValue}, *part_, lane_->Spans(),
                                        keyFilter);
    TNoteList all;
    editor_.GetPartNotes(all);
    TNoteList newNotes, oldNotes;
    for (auto &note : changed) {
        // Notes are paired by start tick and key. Taken entries become null when they are moved
        // out below, so the test of n is needed, and two notes with the same start and key are
        // paired with two different entries.
        auto found = std::find_if(all.begin(), all.end(), [&](const std::unique_ptr<TNoteMsg> &n) {
            return n && n->StartTick == note->StartTick && n->Key == note->Key;
        });
        // A note without a partner in the editor's list, or one already at the drawn velocity, is
        // left alone.
        if (found == all.end() || (*found)->Velocity == note->Velocity)
            continue;
        // Each note keeps its own length, note-off velocity and attributes.
        auto copy = TNoteMsg::CreateCopy(**found);
        copy->Velocity = note->Velocity;
        newNotes.push_back(std::move(copy));
        oldNotes.push_back(std::move(*found));
    }
    ChangeVelocities(std::move(newNotes), std::move(oldNotes));
}

void TGraficCtrlForm::InsertDrawnChannelEvents(const TPointList &points, int32_t startTick, double ticksPerPixel,
                                               double pixelsPerValue, uint8_t status)
{
    if (!part_ || points.size() < 2)
        return;
    // The upper four bits of a status byte give the kind of event and the lower four the channel,
    // so 0xE3 counts as pitch bend just as 0xE0 does.
    const bool bend = (status & 0xF0) == 0xE0;
    int key = 60;
    // Only key pressure needs a key. The selected drum key comes first when the toggle is down,
    // then the first marked key if it is above 0, and otherwise 60 stays.
    if ((status & 0xF0) == 0xA0) {
        if (EinzelVolBttn->Down() && SelectedDrumKey() >= 0)
            key = SelectedDrumKey();
        else if (editor_.FirstMarkedKey() > 0)
            key = editor_.FirstMarkedKey();
    }
    // Pitch bend takes its tick and value steps from settings of its own; the pressure kinds share
    // those of the controllers.
    TCtrlList events = DrawnChannelEvents({points, startTick, ticksPerPixel, pixelsPerValue}, *part_, status, key,
                                          SeqIntSetting(bend ? sidBendTickStep : sidCtrlTickStep),
                                          SeqIntSetting(bend ? sidBendValueStep : sidCtrlValueStep));
    if (events.empty())
        return;
    editor_.DoPartCtrlEdit(leInsert, ControllerRollEditor, track_, *part_, std::move(events));
    lane_->NotesChanged();
}

void TGraficCtrlForm::InsertDrawnControllers(const TPointList &points, int32_t startTick, double ticksPerPixel,
                                             double pixelsPerValue, uint8_t controller, uint8_t rangeKind)
{
    if (!part_ || points.size() < 2)
        return;
    // Controllers have their own path because the stroke needs the controller number and its range
    // kind, which a status byte alone does not give.
    TCtrlList events = DrawnControllers({points, startTick, ticksPerPixel, pixelsPerValue}, *part_, controller,
                                        rangeKind, SeqIntSetting(sidCtrlTickStep), SeqIntSetting(sidCtrlValueStep));
    if (events.empty())
        return;
    editor_.DoPartCtrlEdit(leInsert, ControllerRollEditor, track_, *part_, std::move(events));
    lane_->NotesChanged();
}

void TGraficCtrlForm::EraseLaneRange(const TPointList &points, int32_t startTick, double ticksPerPixel,
                                     uint8_t status, uint8_t data1)
{
    // Velocities are part of the notes and not events of their own, so an erase stroke does
    // nothing in that view.
    if (!part_ || points.size() < 2 || viewKind_ == cvVelocity)
        return;
    const bool controller = (status & 0xF0) == 0xB0;
    // For a controller the first data byte is its number and limits the erasing to that
    // controller; for other kinds -1 is passed instead.
    TCtrlList events =
        ErasedLaneEvents({points, startTick, ticksPerPixel, 1}, *part_, status, controller ? int(data1) : -1);
    if (events.empty())
        return;
    editor_.DoPartCtrlEdit(leDelete, ControllerRollEditor, track_, *part_, std::move(events));
    lane_->NotesChanged();
}

void TGraficCtrlForm::ApplyMarkScale(uint8_t)
{
    if (!part_)
        return;
    TNoteList newNotes, oldNotes;
    TCtrlList events;
    std::vector<TTempoItem> tempo;
    // The lane fills the lists in one call, and the view then decides which of them are sent: note
    // changes for velocities, event changes for the other lanes.
    lane_->BuildScaleRecords(newNotes, oldNotes, events, tempo);
    if (viewKind_ == cvVelocity) {
        ChangeVelocities(std::move(newNotes), std::move(oldNotes));
        // Scaling may have changed the marked note that the slider shows.
        UpdateVelocityScroller();
    } else if (!events.empty()) {
        editor_.DoPartCtrlEdit(leChange, ControllerRollEditor, track_, *part_, std::move(events));
        lane_->NotesChanged();
    }
}

void TGraficCtrlForm::ApplyMarkMove(uint8_t)
{
    if (!part_)
        return;
    TCtrlList events;
    std::vector<TTempoItem> tempo;
    lane_->BuildMoveRecords(events, tempo);
    // A move that yields no events ends here, without an edit.
    if (events.empty())
        return;
    editor_.DoPartCtrlEdit(leMove, ControllerRollEditor, track_, *part_, std::move(events));
    lane_->NotesChanged();
}

// ---- The score strip's maker ----------------------------------------------------------

namespace {

TScoreStripMaker &ScoreStripMakerSlot()
{
    // Created at the first call, so a registration made during another file's static
    // initialisation still finds it constructed.
    static TScoreStripMaker maker;
    return maker;
}

}  // namespace

void RegisterScoreStrip(TScoreStripMaker maker)
{
    // A later registration replaces the earlier one. The form asks for its strip once, in its
    // constructor, so the maker has to be registered before that; forms that already exist do not
    // gain a strip.
    ScoreStripMakerSlot() = std::move(maker);
}

TScoreStripView *MakeScoreStrip(QWidget *parent)
{
    // An empty function counts as not registered and gives null, which the form takes as having no
    // notes view.
    return ScoreStripMakerSlot() ? ScoreStripMakerSlot()(parent) : nullptr;
}

bool ScoreStripAvailable()
{
    return bool(ScoreStripMakerSlot());
}
