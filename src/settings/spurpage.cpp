/*
 * Builds the page that edits the staves of a print section one at a time through a single set of
 * fields. The list picks the staff: TrackListBoxClick first has SaveTrack write the fields back to
 * the staff in currentIndex_, then loads the newly chosen one. Titles, the small-note box and the
 * grouping boxes also write to Work at once, while the other staff fields wait for SaveTrack.
 * loading_ mutes the list's row signal while code rebuilds or moves the list, and saveOnClick_
 * holds back the saving when the fields may not belong to the staff in currentIndex_.
 */
#include "settings/spurpage.h"
#include "controls/widgethelpers.h"
#include "foundation/codepage.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "settings/chordpage.h"
#include "settings/scoreoptionswork.h"
#include "settings/trackitems.h"
#include "settings/extendedoptionsdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The parent owns the control and deletes it, so the raw pointers kept by the page need no
// cleanup. The name must be plain Latin-1.
template <class Control>
Control *Make(QWidget *parent, const char *name)
{
    auto *control = new Control(parent);
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// The grid installed here is what Put casts the box's layout to, so a box handed to Put has to
// come from Group or carry a QGridLayout of its own.
QGroupBox *Group(QWidget *parent, const char *name)
{
    auto *box = Make<QGroupBox>(parent, name);
    new QGridLayout(box);
    return box;
}

// The control takes one grid row and span columns; a span of 2 lets it run across both the label
// and the field column.
void Put(QGroupBox *box, QWidget *control, int row, int column = 0, int span = 1)
{
    static_cast<QGridLayout *>(box->layout())->addWidget(control, row, column, 1, span);
}

// Names, text ids, DistanceBounds and the staff's ActiveOffsets are matched by index alone, so a
// change of order has to be made in all of them.
constexpr std::array<const char *, 5> DistanceNames = {"e4_oben", "e4_unten", "e4_splitabstand", "e4_textabstand",
                                                       "e4_akkordabstand"};
// The ids follow the field order and do not simply count up: index 3, the text distance, takes
// 13117 and index 4, the chord distance, 13116.
constexpr std::array<int, 5> DistanceTexts = {13113, 13114, 13115, 13117, 13116};

}   // namespace

TScoreOption_Spur_Frame::TScoreOption_Spur_Frame(QWidget *parent, TScoreOptionsWork &work)
    : TScoreOptionPage(parent, work)
{
    setObjectName(QStringLiteral("ScoreOption_Spur_Frame"));
    auto *columns = new QHBoxLayout(this);
    actSystem = Group(this, "actSystem");
    TrackListBox = Make<QListWidget>(actSystem, "TrackListBox");
    Put(actSystem, TrackListBox, 0);
    // The rows are painted from Work by row number, not from the item's text, so the list has to
    // keep the order of the staves.
    ShowTrackItems(*TrackListBox, [this](TWOX_Canvas &canvas, int row, const TRect &rect, bool selected) {
        DrawTrackItem(canvas, Work, row, false, TrackListBox->count(), rect, false, selected);
    });
    columns->addWidget(actSystem);
    auto *middle = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    columns->addLayout(middle);
    columns->addLayout(right);

    SpurBox = Group(this, "SpurBox");
    SpurnameEdit = Make<QLineEdit>(SpurBox, "SpurnameEdit");
    Abk = Make<QLabel>(SpurBox, "Abk");
    SpurAbkEdit = Make<QLineEdit>(SpurBox, "SpurAbkEdit");
    ersteSeiteCheck = Make<QCheckBox>(SpurBox, "ersteSeiteCheck");
    weitereSeitenCheck = Make<QCheckBox>(SpurBox, "weitereSeitenCheck");
    immerCheck = Make<QCheckBox>(SpurBox, "immerCheck");
    Put(SpurBox, SpurnameEdit, 0, 0, 2);
    Put(SpurBox, Abk, 1);
    Put(SpurBox, SpurAbkEdit, 1, 1);
    Put(SpurBox, ersteSeiteCheck, 2, 0, 2);
    Put(SpurBox, weitereSeitenCheck, 3, 0, 2);
    Put(SpurBox, immerCheck, 4, 0, 2);
    middle->addWidget(SpurBox);

    AbstandBox = Group(this, "AbstandBox");
    for (size_t i = 0; i < Distances.size(); ++i) {
        DistanceLabels[i] = Make<QLabel>(AbstandBox, "");
        Distances[i] = Make<QLineEdit>(AbstandBox, DistanceNames[i]);
        DistanceLabels[i]->setBuddy(Distances[i]);
        Put(AbstandBox, DistanceLabels[i], int(i));
        Put(AbstandBox, Distances[i], int(i), 1);
        // The bounds are copied into the lambda under new names because C++17 does not let a
        // lambda capture structured bindings directly. textEdited fires for typing only, so
        // loading a staff with setText does not run the clamp.
        const auto [low, high] = DistanceBounds[i];
        connect(Distances[i], &QLineEdit::textEdited, this,
                [this, i, low = low, high = high] { ClampEditNumber(*Distances[i], low, high); });
    }
    middle->addWidget(AbstandBox);

    GruppenBox = Group(this, "GruppenBox");
    vonLetzterCheck = Make<QCheckBox>(GruppenBox, "vonLetzterCheck");
    nachNextCheck = Make<QCheckBox>(GruppenBox, "nachNextCheck");
    SchweifteEndeCheck = Make<QCheckBox>(GruppenBox, "SchweifteEndeCheck");
    LinienEndeimmerCheck = Make<QCheckBox>(GruppenBox, "LinienEndeimmerCheck");
    Put(GruppenBox, vonLetzterCheck, 0);
    Put(GruppenBox, nachNextCheck, 1);
    Put(GruppenBox, SchweifteEndeCheck, 2);
    Put(GruppenBox, LinienEndeimmerCheck, 3);
    middle->addWidget(GruppenBox);

    ShowBox = Group(this, "ShowBox");
    SongtextCheck = Make<QCheckBox>(ShowBox, "SongtextCheck");
    ChordCheck = Make<QCheckBox>(ShowBox, "ChordCheck");
    AkkordExtBtn = Make<QPushButton>(ShowBox, "AkkordExtBtn");
    // Without this, Enter in one of the dialog's fields could press this button and open the chord
    // window.
    AkkordExtBtn->setAutoDefault(false);
    connect(AkkordExtBtn, &QPushButton::clicked, this, &TScoreOption_Spur_Frame::AkkordDarstellungBttnChange);
    StrophenCheck = Make<QCheckBox>(ShowBox, "StrophenCheck");
    PartCheck = Make<QCheckBox>(ShowBox, "PartCheck");
    PartLabelTypeComboBox = Make<QComboBox>(ShowBox, "PartLabelTypeComboBox");
    VoltenCheck = Make<QCheckBox>(ShowBox, "VoltenCheck");
    GitarrenCheck = Make<QCheckBox>(ShowBox, "GitarrenCheck");
    HarmonikaFontCheck = Make<QCheckBox>(ShowBox, "HarmonikaFontCheck");
    DruckBalkenLabel = Make<QLabel>(ShowBox, "DruckBalkenLabel");
    DruckBalkenDeltaSpinEdit = Make<QSpinBox>(ShowBox, "DruckBalkenDeltaSpinEdit");
    // A spin box pulls setValue into its range: a stored 70 shows as 50, and 50 is what a later
    // SaveTrack writes if the box is visible.
    DruckBalkenDeltaSpinEdit->setRange(-50, 50);
    ChordBassLabel = Make<QLabel>(ShowBox, "ChordBassLabel");
    AkkordBassSpin = Make<QSpinBox>(ShowBox, "AkkordBassSpin");
    AkkordBassSpin->setRange(50, 200);
    LinienAnfangOffenCheck = Make<QCheckBox>(ShowBox, "LinienAnfangOffenCheck");
    // row moves on only with the last control of a grid line, so a pair such as ChordCheck and
    // AkkordExtBtn shares one line.
    int row = 0;
    Put(ShowBox, SongtextCheck, row++, 0, 2);
    Put(ShowBox, ChordCheck, row, 0);
    Put(ShowBox, AkkordExtBtn, row++, 1);
    Put(ShowBox, StrophenCheck, row++, 0, 2);
    Put(ShowBox, PartCheck, row, 0);
    Put(ShowBox, PartLabelTypeComboBox, row++, 1);
    Put(ShowBox, VoltenCheck, row++, 0, 2);
    Put(ShowBox, GitarrenCheck, row++, 0, 2);
    Put(ShowBox, HarmonikaFontCheck, row++, 0, 2);
    Put(ShowBox, DruckBalkenLabel, row, 0);
    Put(ShowBox, DruckBalkenDeltaSpinEdit, row++, 1);
    Put(ShowBox, ChordBassLabel, row, 0);
    Put(ShowBox, AkkordBassSpin, row++, 1);
    Put(ShowBox, LinienAnfangOffenCheck, row++, 0, 2);
    right->addWidget(ShowBox);

    NotationBox = Group(this, "NotationBox");
    // The three radio buttons exclude each other because they share NotationBox as parent; moving
    // one to another parent would break that, and with it the three-way choice in SaveTrack.
    ShowNotenCheck = Make<QRadioButton>(NotationBox, "ShowNotenCheck");
    HideNotenCheck = Make<QRadioButton>(NotationBox, "HideNotenCheck");
    ShowRhythmCheck = Make<QRadioButton>(NotationBox, "ShowRhythmCheck");
    kleineNotenCheck = Make<QCheckBox>(NotationBox, "kleineNotenCheck");
    ShowSingleNotenCheck = Make<QCheckBox>(NotationBox, "ShowSingleNotenCheck");
    Put(NotationBox, ShowNotenCheck, 0);
    Put(NotationBox, HideNotenCheck, 1);
    Put(NotationBox, ShowRhythmCheck, 2);
    Put(NotationBox, kleineNotenCheck, 3);
    Put(NotationBox, ShowSingleNotenCheck, 4);
    right->addWidget(NotationBox);

    // Clearing or refilling the list changes the current row too. Without the loading_ test,
    // FillTrackList would save and load staves in the middle of its rebuild.
    connect(TrackListBox, &QListWidget::currentRowChanged, this, [this] {
        if (!loading_)
            TrackListBoxClick();
    });
    // The title goes to the staff with each keystroke, since Repaint takes the row texts from the
    // staves.
    connect(SpurnameEdit, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (TPrintTrackObject *staff = Current()) {
            staff->TrackTitle = FromQString(text);
            Repaint();
        }
    });
    connect(SpurAbkEdit, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (TPrintTrackObject *staff = Current())
            staff->ShortTitle = FromQString(text);
    });
    // clicked comes from the user only, so the setChecked calls made while loading a staff do not
    // reach this handler or the grouping handlers below.
    connect(kleineNotenCheck, &QCheckBox::clicked, this, [this](bool checked) {
        TPrintTrackObject *staff = Current();
        if (!staff)
            return;
        staff->SmallNote = checked;
        if (checked) {
            // A small staff joins nothing below; its pair goes with it.
            const QSignalBlocker blocker(nachNextCheck);
            nachNextCheck->setChecked(false);
            staff->ToNext = false;
            Work.MatchPairs();
        }
        Repaint();
    });
    // A join between two staves is stored twice, as FromLast on the lower staff and ToNext on the
    // upper. Both sides are set before MatchPairs runs, and the box is then set from the staff
    // again because MatchPairs may have changed the flag. On the top staff there is no staff
    // above, which the null test covers.
    connect(vonLetzterCheck, &QCheckBox::clicked, this, [this](bool checked) {
        TPrintTrackObject *staff = Current();
        if (!staff)
            return;
        staff->FromLast = checked;
        if (TPrintTrackObject *above = Work.Staff(currentIndex_ - 1))
            above->ToNext = checked;
        Work.MatchPairs();
        vonLetzterCheck->setChecked(staff->FromLast);
        Repaint();
    });
    // The mirror image of the handler above: ToNext here is paired with FromLast on the staff
    // below, and the last staff has no partner to set.
    connect(nachNextCheck, &QCheckBox::clicked, this, [this](bool checked) {
        TPrintTrackObject *staff = Current();
        if (!staff)
            return;
        staff->ToNext = checked;
        if (TPrintTrackObject *below = Work.Staff(currentIndex_ + 1))
            below->FromLast = checked;
        Work.MatchPairs();
        nachNextCheck->setChecked(staff->ToNext);
        Repaint();
    });
    // The flag belongs to the section and so holds for each of its staves; Current only tells
    // whether a staff is loaded.
    connect(SchweifteEndeCheck, &QCheckBox::clicked, this, [this](bool checked) {
        if (Current())
            Work.Section->EndRound = checked;
    });
    connect(LinienEndeimmerCheck, &QCheckBox::clicked, this, [this] {
        if (Current())
            Work.Section->EndAllays = LinienEndeimmerCheck->isChecked();
    });
    // Picking a label type switches the part labels on as well. activated fires for a user's
    // choice only, so setCurrentIndex during loading does not check the box.
    connect(PartLabelTypeComboBox, &QComboBox::activated, this, [this] {
        const QSignalBlocker blocker(PartCheck);
        PartCheck->setChecked(true);
    });
    // toggled also answers setChecked, but only when the state really changes. TrackListBoxClick
    // therefore sets the two spin boxes' enabled state itself.
    connect(HarmonikaFontCheck, &QCheckBox::toggled, this, [this](bool on) {
        DruckBalkenDeltaSpinEdit->setEnabled(on);
        AkkordBassSpin->setEnabled(on);
    });
}

void TScoreOption_Spur_Frame::InitPage()
{
    actSystem->setTitle(OptionText(13100));
    NameForReaders(*TrackListBox, 13100);
    SpurBox->setTitle(OptionText(13101));
    Abk->setText(OptionText(13129));
    ersteSeiteCheck->setText(OptionText(13102));
    weitereSeitenCheck->setText(OptionText(13103));
    immerCheck->setText(OptionText(13104));
    AbstandBox->setTitle(OptionText(13112));
    for (size_t i = 0; i < Distances.size(); ++i)
        DistanceLabels[i]->setText(OptionText(DistanceTexts[i]));
    GruppenBox->setTitle(OptionText(13105));
    vonLetzterCheck->setText(OptionText(13106));
    nachNextCheck->setText(OptionText(13107));
    SchweifteEndeCheck->setText(OptionText(13109));
    LinienEndeimmerCheck->setText(OptionText(13111));
    ShowBox->setTitle(OptionText(13119));
    SongtextCheck->setText(OptionText(13120));
    ChordCheck->setText(OptionText(13121));
    AkkordExtBtn->setText(QStringLiteral(" ") + OptionText(13132));
    StrophenCheck->setText(OptionText(13122, " (S1..S5)"));
    PartCheck->setText(OptionText(13123));
    // Clearing first keeps a second InitPage from doubling the entries. Their order matters: index
    // 1 is what SaveTrack stores as FromMeta.
    PartLabelTypeComboBox->clear();
    PartLabelTypeComboBox->addItem(OptionText(13123, " (Part)"));
    PartLabelTypeComboBox->addItem(OptionText(13123, " (Marker)"));
    VoltenCheck->setText(OptionText(13124));
    GitarrenCheck->setText(OptionText(13125));
    HarmonikaFontCheck->setText(OptionText(13130));
    DruckBalkenLabel->setText(OptionText(13136));
    ChordBassLabel->setText(OptionText(13137));
    LinienAnfangOffenCheck->setText(OptionText(13134));
    NotationBox->setTitle(OptionText(13135));
    ShowNotenCheck->setText(OptionText(13126));
    HideNotenCheck->setText(OptionText(13127));
    ShowRhythmCheck->setText(OptionText(13128));
    kleineNotenCheck->setText(OptionText(13131));
    ShowSingleNotenCheck->setText(OptionText(13110));
    FillTrackList();
    // With no current staff, the first TrackListBoxClick cannot save leftover field contents into
    // a staff.
    currentIndex_ = -1;
    saveOnClick_ = true;
    if (TrackListBox->count() > 0) {
        TrackListBox->setCurrentRow(0);
        // Called directly because setCurrentRow sends no signal when FillTrackList has already
        // restored row 0. If the signal did fire, this second pass merely saves the fields just
        // loaded and loads them again.
        TrackListBoxClick();
    }
}

void TScoreOption_Spur_Frame::RestrictForTapePanel()
{
    HideAllControls(*SpurBox);
    // The element type is spelled out because the pointers have different classes and no common
    // type could be deduced. Disabled check boxes keep their state, so SaveTrack still writes back
    // what was loaded.
    for (QWidget *control : std::initializer_list<QWidget *>{VoltenCheck, PartCheck, PartLabelTypeComboBox,
                                                            StrophenCheck, HarmonikaFontCheck,
                                                            DruckBalkenDeltaSpinEdit, AkkordBassSpin,
                                                            SchweifteEndeCheck, LinienEndeimmerCheck})
        control->setEnabled(false);
}

// Rebuilds the list from the staves and keeps the row number if it still exists; going from five
// staves to two with row 3 current leaves that row unrestored. The fields are not reloaded here.
void TScoreOption_Spur_Frame::FillTrackList()
{
    loading_ = true;
    const int row = TrackListBox->currentRow();
    TrackListBox->clear();
    for (int i = 0; i < Work.StaffCount(); ++i)
        TrackListBox->addItem(ToQString(Work.Staff(i)->TrackTitle));
    if (row >= 0 && row < TrackListBox->count())
        TrackListBox->setCurrentRow(row);
    loading_ = false;
    // Zero staves also take this branch, so Staff(0) below is read only when exactly one staff
    // exists. The open line start can be chosen only for a single staff, and small notes only
    // beside other staves.
    if (Work.StaffCount() != 1) {
        LinienAnfangOffenCheck->setEnabled(false);
        kleineNotenCheck->setEnabled(true);
    } else {
        const uint8_t type = Work.Staff(0)->KeyType;
        LinienAnfangOffenCheck->setEnabled(!(type == 1 || type == 9 || type == 10 || type == 15));
        kleineNotenCheck->setChecked(false);
        kleineNotenCheck->setEnabled(false);
    }
}

// Rewrites the existing items instead of refilling the list, so the selection stays and no row
// signal fires. Both counts bound the loop in case the list and the staves differ in number.
void TScoreOption_Spur_Frame::Repaint()
{
    for (int i = 0; i < TrackListBox->count() && i < Work.StaffCount(); ++i)
        TrackListBox->item(i)->setText(ToQString(Work.Staff(i)->TrackTitle));
    // An unchanged title causes no redraw of its own, so changes to other staff data need this
    // explicit update.
    TrackListBox->viewport()->update();
}

// Shows the staff set earlier with SetCurrentIndex. The fields may still hold another staff's
// values, so saving is switched off until the load is done; loading_ keeps the row signal from
// loading the staff a second time.
void TScoreOption_Spur_Frame::SelectStoredTrack()
{
    if (currentIndex_ < 0 || currentIndex_ >= TrackListBox->count())
        return;
    saveOnClick_ = false;
    loading_ = true;
    TrackListBox->setCurrentRow(currentIndex_);
    loading_ = false;
    TrackListBoxClick();
    saveOnClick_ = true;
}

// Goes by currentIndex_ and not by the list's row: during a row change the list already stands on
// the new staff while the fields still belong to the old one. The result is null when no staff is
// loaded, and callers test for it.
TPrintTrackObject *TScoreOption_Spur_Frame::Current() const
{
    return Work.Staff(currentIndex_);
}

// Going from row 0 to row 2, the list already reports 2 while currentIndex_ is still 0, so the
// fields are saved to staff 0 before staff 2 is loaded. With no row selected, the fields and
// currentIndex_ stay as they are.
void TScoreOption_Spur_Frame::TrackListBoxClick()
{
    if (Current() && saveOnClick_)
        SaveTrack();
    const int i = TrackListBox->currentRow();
    TPrintTrackObject *staff = Work.Staff(i);
    if (!staff)
        return;
    currentIndex_ = i;
    // Read after the save above, so section flags just edited under the previous staff show up
    // unchanged under the new one.
    const TPrintSectionData &s = *Work.Section;
    SpurnameEdit->setText(ToQString(staff->TrackTitle));
    SpurAbkEdit->setText(ToQString(staff->ShortTitle));
    ersteSeiteCheck->setChecked(s.TFirstPage);
    weitereSeitenCheck->setChecked(s.TNextPage);
    immerCheck->setChecked(s.TAllways);
    for (size_t k = 0; k < Distances.size(); ++k)
        Distances[k]->setText(QString::number(staff->ActiveOffsets[k]));
    SongtextCheck->setChecked(staff->Lyrics);
    ChordCheck->setChecked(staff->Chords);
    StrophenCheck->setChecked(staff->Strophen);
    PartCheck->setChecked(staff->GlobSymb);
    PartLabelTypeComboBox->setCurrentIndex(staff->FromMeta ? 1 : 0);
    VoltenCheck->setChecked(staff->Volten);
    GitarrenCheck->setChecked(staff->GitCH);
    HarmonikaFontCheck->setChecked(staff->WithHarmFont);
    DruckBalkenDeltaSpinEdit->setValue(staff->yDruckBDelta);
    AkkordBassSpin->setValue(staff->HarmChordBassDelta);
    DruckBalkenDeltaSpinEdit->setEnabled(staff->WithHarmFont);
    AkkordBassSpin->setEnabled(staff->WithHarmFont);
    ShowSingleNotenCheck->setChecked(staff->SingleNote);
    (staff->ShowNoteSymb == 1 ? HideNotenCheck : staff->ShowNoteSymb == 2 ? ShowRhythmCheck : ShowNotenCheck)
        ->setChecked(true);
    vonLetzterCheck->setChecked(staff->FromLast);
    nachNextCheck->setChecked(staff->ToNext);
    SchweifteEndeCheck->setChecked(s.EndRound);
    LinienEndeimmerCheck->setChecked(s.EndAllays);
    LinienAnfangOffenCheck->setChecked(s.StartOpen);
    // Loading also changes data here: a staff with a KeyType above 2 loses its SmallNote flag as
    // soon as it is selected.
    if (staff->KeyType > 2) {
        kleineNotenCheck->setEnabled(false);
        kleineNotenCheck->setChecked(false);
        staff->SmallNote = false;
    } else {
        kleineNotenCheck->setEnabled(Work.StaffCount() != 1);
        kleineNotenCheck->setChecked(staff->SmallNote);
    }
}

// Writes all fields to the current staff, and the page, line-end and line-start flags to the
// section. It does nothing while no staff is loaded.
void TScoreOption_Spur_Frame::SaveTrack()
{
    TPrintTrackObject *staff = Current();
    if (!staff)
        return;
    TPrintSectionData &s = *Work.Section;
    staff->TrackTitle = FromQString(SpurnameEdit->text());
    staff->ShortTitle = FromQString(SpurAbkEdit->text());
    s.TFirstPage = ersteSeiteCheck->isChecked();
    s.TNextPage = weitereSeitenCheck->isChecked();
    s.TAllways = immerCheck->isChecked();
    // Clamped again on saving with the bounds used while typing, so the staff gets a number within
    // range whatever the field holds; 600 in the first field is stored as 500.
    for (size_t k = 0; k < Distances.size(); ++k)
        staff->ActiveOffsets[k] = ClampNumberText(FromQString(Distances[k]->text()), DistanceBounds[k].first,
                                                  DistanceBounds[k].second);
    // The line editor's own distances follow the five values. This has to come after the loop,
    // because o refers to the offsets just stored.
    if (Work.HasLineEditor) {
        const TTrackOffsets &o = staff->ActiveOffsets;
        staff->LEyFirst = o[0], staff->LEyNext = o[1], staff->LEySec = o[2], staff->LEyText = o[3],
        staff->LeyChord = o[4];
    }
    staff->Lyrics = SongtextCheck->isChecked();
    staff->Chords = ChordCheck->isChecked();
    staff->Strophen = StrophenCheck->isChecked();
    staff->GlobSymb = PartCheck->isChecked();
    staff->FromMeta = PartLabelTypeComboBox->currentIndex() == 1;
    staff->Volten = VoltenCheck->isChecked();
    staff->GitCH = GitarrenCheck->isChecked();
    staff->WithHarmFont = HarmonikaFontCheck->isChecked();
    // isVisible is also false while the page or its window is hidden; the staff then keeps its
    // stored value, even one outside the spin box's range.
    if (DruckBalkenDeltaSpinEdit->isVisible())
        staff->yDruckBDelta = DruckBalkenDeltaSpinEdit->value();
    if (AkkordBassSpin->isVisible())
        staff->HarmChordBassDelta = AkkordBassSpin->value();
    staff->SmallNote = kleineNotenCheck->isChecked();
    staff->SingleNote = ShowSingleNotenCheck->isChecked();
    // 1 hides the notes, 2 shows the rhythm, and 0 stands for normal display. Loading treats any
    // other stored number as normal, so it is saved back as 0.
    staff->ShowNoteSymb = HideNotenCheck->isChecked() ? 1 : ShowRhythmCheck->isChecked() ? 2 : 0;
    staff->FromLast = vonLetzterCheck->isChecked();
    staff->ToNext = nachNextCheck->isChecked();
    s.EndRound = SchweifteEndeCheck->isChecked();
    s.EndAllays = LinienEndeimmerCheck->isChecked();
    s.StartOpen = LinienAnfangOffenCheck->isChecked();
}

// Edits the chord settings in the working store shared through Work. The frame is filled before
// the window opens, and nothing is written back when it is cancelled.
void TScoreOption_Spur_Frame::AkkordDarstellungBttnChange()
{
    TConfigFile &store = Work.WorkingSettings();
    TD_ExtendetOptions dialog(this);
    dialog.ShowFrame(TD_ExtendetOptions::ptChords);
    dialog.ChordsFrame->LoadFromConfig(store);
    // Settings are no edit of the arrangement: the score options' OK commits
    // them, and the scores follow the settings change.
    if (dialog.exec() == QDialog::Accepted)
        dialog.ChordsFrame->SaveToConfigReportChange(store);
}
