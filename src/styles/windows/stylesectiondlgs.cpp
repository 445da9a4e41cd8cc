/*
 * Asks which notes or chord types a channel table sounds for, and whether a list may change its
 * layout. The mute dialog needs Setup before it is run: that call binds the entry and turns its
 * mutes into ticks. From then on the ticks live in the check boxes alone and only Close writes
 * them back; Abort and Escape end with 3 and leave the entry as it was. The layout question
 * converts nothing itself: it explains the direction and returns 1 or 2 for the caller to act on.
 */
#include "styles/windows/stylesectiondlgs.h"

#include "controls/dialogs/dialogcolours.h"
#include "document/stylesections.h"
#include "foundation/codepage.h"
#include "foundation/styletables.h"
#include "foundation/translate.h"
#include "styles/model/stylesectionrules.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The chord types' names: text CasmChordTypeTextBase + the type byte.
constexpr int32_t CasmChordTypeTextBase = 15610;

enum : int32_t {
    txMuteOk = 7100,
    txMuteCancel = 7101,
    txMuteChangeCaption = 11050,
    txMuteToCtb2Group = 11051,
    txMuteToCtabGroup = 11052,
    txMuteToCtb2Line1 = 11053,
    txMuteToCtb2Line2 = 11054,
    txMuteToCtabLine1 = 11055,
    txMuteToCtabLine2 = 11056,
    txMuteOnlyMinor = 12852,
    txMuteOnlyMajor = 12853,
    txMuteChordMuteCaption = 12855,
    txMuteNoteMuteCaption = 12856,
    txMuteClose = 12857,
    txMuteAbort = 12858,
    txMuteSelectAll = 12859,
    txMuteDeselectAll = 12860,
    txMuteMuteHint = 12861,
};

QString CasmDlgText(int32_t id)
{
    return ToQString(TranslateE(id));
}

constexpr int CasmMuteColumnWidth = 112;
constexpr int CasmMuteRowHeight = 20;
// Twelve rows to a column: the 34 chord types take three columns (12, 12 and 10), the twelve notes
// just the first.
constexpr int CasmMuteRows = 12;

} // namespace

QString CasmChordTypeText(size_t type)
{
    // A type byte beyond the name table gives an empty text instead of an index past its end; type
    // 8 asks for text 15618.
    if (type >= CasmChordTypeNames.size())
        return {};
    return ToQString(Translate(CasmChordTypeTextBase + int32_t(type), CasmChordTypeNames[type]));
}

// ---- Mute dialog ----

TCASMMuteFrom::TCASMMuteFrom(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CASMMuteFrom"));
    ApplyDialogColours(*this);
    for (int i = 0; i < Boxes; ++i) {
        auto *box = new QCheckBox(this);
        box->setObjectName(QStringLiteral("CheckBox%1").arg(i + 1));
        // The boxes run down the columns: index 25 is column 2, row 1, so it sits at x 232, y 28.
        box->setGeometry(8 + CasmMuteColumnWidth * (i / CasmMuteRows), 8 + CasmMuteRowHeight * (i % CasmMuteRows),
                         CasmMuteColumnWidth - 4, CasmMuteRowHeight);
        boxes_[size_t(i)] = box;
    }
    const int buttonsX = 8 + 3 * CasmMuteColumnWidth + 8;
    auto button = [&](const char *name, int32_t text, int y) {
        auto *b = new QPushButton(CasmDlgText(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(buttonsX, y, 140, 24);
        return b;
    };
    QPushButton *selectAll = button("SelectAllBttn", txMuteSelectAll, 8);
    QPushButton *deselectAll = button("DeselectAllBttn", txMuteDeselectAll, 36);
    onlyMajorBttn_ = button("OnlyMajorBttn", txMuteOnlyMajor, 72);
    onlyMinerBttn_ = button("OnlyMinerBttn", txMuteOnlyMinor, 100);
    QPushButton *close = button("CloseBttn", txMuteClose, 8 + CasmMuteRowHeight * CasmMuteRows - 52);
    QPushButton *abort = button("AbortBttn", txMuteAbort, 8 + CasmMuteRowHeight * CasmMuteRows - 24);
    // Enter therefore counts as Close and writes the ticks.
    close->setDefault(true);
    muteLabel_ = new QLabel(CasmDlgText(txMuteMuteHint), this);
    muteLabel_->setObjectName(QStringLiteral("MuteLabel"));
    muteLabel_->setWordWrap(true);
    muteLabel_->setGeometry(8, 16 + CasmMuteRowHeight * CasmMuteRows, buttonsX + 140 - 8, 36);
    setFixedSize(buttonsX + 148, 60 + CasmMuteRowHeight * CasmMuteRows);
    // Lambdas supply the argument here, because clicked carries its own bool, the button's checked
    // state, which would arrive as the tick value.
    connect(selectAll, &QPushButton::clicked, this, [this] { SelectAllBttnChange(true); });
    connect(deselectAll, &QPushButton::clicked, this, [this] { SelectAllBttnChange(false); });
    connect(onlyMajorBttn_, &QPushButton::clicked, this, &TCASMMuteFrom::OnlyMajorBttnChange);
    connect(onlyMinerBttn_, &QPushButton::clicked, this, &TCASMMuteFrom::OnlyMinerBttnChange);
    connect(close, &QPushButton::clicked, this, &TCASMMuteFrom::CloseBttnChange);
    connect(abort, &QPushButton::clicked, this, [this] { done(3); });
}

// Only the entry's address is kept, so the entry must outlive the run of the dialog. A tick means
// that the note or chord type sounds, not that it is muted.
void TCASMMuteFrom::Setup(TCtab_Data &entry, int mode)
{
    entry_ = &entry;
    // Any mode other than ChordMode is taken as NoteMode. This comes before the loop below, since
    // BoxCount reads mode_.
    mode_ = mode == ChordMode ? ChordMode : NoteMode;
    const bool chords = mode_ == ChordMode;
    setWindowTitle(CasmDlgText(chords ? txMuteChordMuteCaption : txMuteNoteMuteCaption));
    onlyMinerBttn_->setVisible(chords);
    onlyMajorBttn_->setVisible(chords);
    // The loop covers all 34 boxes and sets the visibility both ways, so the dialog can be set up
    // again in the other mode.
    for (int i = 0; i < Boxes; ++i) {
        QCheckBox *box = boxes_[size_t(i)];
        const bool used = i < BoxCount();
        box->setVisible(used);
        if (!used)
            continue;
        box->setText(chords ? CasmChordTypeText(size_t(i)) : QString::fromLatin1(CasmNoteNames[size_t(i)]));
        box->setChecked(chords ? ChordSounds(entry, i) : NoteSounds(entry, i));
    }
}

// Collects the ticks of the current mode into an array and hands it over whole. Without an entry
// nothing is written, but the dialog still ends with 1.
void TCASMMuteFrom::CloseBttnChange()
{
    if (entry_) {
        if (mode_ == ChordMode) {
            std::array<bool, Boxes> ticked{};
            for (int i = 0; i < Boxes; ++i)
                ticked[size_t(i)] = boxes_[size_t(i)]->isChecked();
            SetChordMute(*entry_, ticked);
        } else {
            std::array<bool, 12> ticked{};
            for (int i = 0; i < 12; ++i)
                ticked[size_t(i)] = boxes_[size_t(i)]->isChecked();
            SetNoteMute(*entry_, ticked);
        }
    }
    done(1);
}

// Changes the boxes in use and nothing else; the entry sees it when Close is pressed.
void TCASMMuteFrom::SelectAllBttnChange(bool ticked)
{
    for (int i = 0; i < BoxCount(); ++i)
        boxes_[size_t(i)]->setChecked(ticked);
}

void TCASMMuteFrom::TickChordTypes(bool major)
{
    for (int i = 0; i < Boxes; ++i) {
        const bool minor = i >= 8 && i <= 18;
        // The comparison serves both buttons: type 8 is minor, so it is cleared for major (true !=
        // true) and ticked for minor; type 19 goes the other way.
        boxes_[size_t(i)]->setChecked(minor != major);
    }
}

void TCASMMuteFrom::OnlyMajorBttnChange()
{
    TickChordTypes(true);
}

void TCASMMuteFrom::OnlyMinerBttnChange()
{
    TickChordTypes(false);
}

// QDialog calls this for Escape and for the window's close button; its own result would be 0, not
// the 3 of Abort.
void TCASMMuteFrom::reject()
{
    done(3);
}

// ---- Layout change question ----

TCtabChangeDlg::TCtabChangeDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CtabChangeDlg"));
    setWindowTitle(CasmDlgText(txMuteChangeCaption));
    ApplyDialogColours(*this);
    group_ = new QGroupBox(this);
    group_->setObjectName(QStringLiteral("GroupBox1"));
    group_->setGeometry(8, 8, 384, 112);
    auto *inner = new QVBoxLayout(group_);
    memo_ = new QPlainTextEdit(group_);
    memo_->setObjectName(QStringLiteral("Memo1"));
    memo_->setReadOnly(true);
    // The explanation takes no focus, so the keyboard stays with the two buttons.
    memo_->setFocusPolicy(Qt::NoFocus);
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    inner->addWidget(memo_);
    auto *ok = new QPushButton(CasmDlgText(txMuteOk), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setGeometry(228, 128, 80, 26);
    ok->setDefault(true);
    auto *cancel = new QPushButton(CasmDlgText(txMuteCancel), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    cancel->setGeometry(312, 128, 80, 26);
    connect(ok, &QPushButton::clicked, this, [this] { done(1); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
    setFixedSize(400, 162);
    ok->setFocus();
}

// Must run before the dialog is shown, because the constructor leaves the group title and the
// explanation empty.
void TCtabChangeDlg::Setup(uint8_t ctabType)
{
    const bool toCtb2 = ctabType == 0;
    group_->setTitle(CasmDlgText(toCtb2 ? txMuteToCtb2Group : txMuteToCtabGroup));
    memo_->setPlainText(CasmDlgText(toCtb2 ? txMuteToCtb2Line1 : txMuteToCtabLine1) + QLatin1Char('\n') +
                        CasmDlgText(toCtb2 ? txMuteToCtb2Line2 : txMuteToCtabLine2));
}

QString TCtabChangeDlg::Explanation() const
{
    return memo_->toPlainText();
}

QString TCtabChangeDlg::GroupCaption() const
{
    return group_->title();
}

// Escape gives the same result as Cancel, so the caller has a single "no" to test for.
void TCtabChangeDlg::reject()
{
    done(2);
}
