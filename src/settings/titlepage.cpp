/*
 * Moves the title texts, comment lines, footer and page label between the edits and either the
 * print section or a configuration store. The section path covers every edit; the store path has
 * no title lines or following header, so it clears and disables those. For the two left comment
 * lines musicFont_ decides how the edit's content turns into bytes, so the flag has to be set
 * before the text. EditCommentLine changes such a line through the tempo dialog, and only the
 * page's edits and flags change until one of the save methods runs.
 */
#include "settings/titlepage.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/settingsids.h"
#include "layout/layoutsettings.h"
#include "layout/printsection.h"
#include "settings/scoreoptionswork.h"
#include "platform/canvas/musicfaces.h"
#include "settings/tempotextdlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Empty by default; EditCommentLine then runs the dialog itself.
std::function<int(TTempoEingabeDlg &)> TScoreOption_Titel_Frame::RunTempoDialog;

namespace {

const QString TempoFace = QStringLiteral("Vanto5a Chords");

// A text of the edit; a text left as shown keeps its bytes, also those the
// code page has no character for.
std::string EditBytes(const QLineEdit &edit, const std::string &shown)
{
    // The second argument has to be the value the edit was loaded from, as the test for
    // "unchanged" rests on it.
    return edit.text() == ToQString(shown) ? shown : FromQString(edit.text());
}

}   // namespace

TScoreOption_Titel_Frame::TScoreOption_Titel_Frame(QWidget *parent, TScoreOptionsWork &work)
    : TScoreOptionPage(parent, work)
{
    setObjectName(QStringLiteral("ScoreOption_Titel_Frame"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    TitelGroupBox = new QGroupBox(this);
    TitelGroupBox->setObjectName(QStringLiteral("TitelGroupBox"));
    outer->addWidget(TitelGroupBox);
    auto *grid = new QGridLayout(TitelGroupBox);
    const auto edit = [this](const char *name) {
        auto *e = new QLineEdit(TitelGroupBox);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    const auto label = [this](const char *name) {
        auto *l = new QLabel(TitelGroupBox);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    Linkscheck = new QRadioButton(TitelGroupBox);
    Linkscheck->setObjectName(QStringLiteral("Linkscheck"));
    CenterCheck = new QRadioButton(TitelGroupBox);
    CenterCheck->setObjectName(QStringLiteral("CenterCheck"));
    RechtsCheck = new QRadioButton(TitelGroupBox);
    RechtsCheck->setObjectName(QStringLiteral("RechtsCheck"));
    auto *align = new QButtonGroup(this);
    auto *alignRow = new QHBoxLayout;
    for (QRadioButton *b : {Linkscheck, CenterCheck, RechtsCheck}) {
        align->addButton(b);
        alignRow->addWidget(b);
    }
    alignRow->addStretch();
    grid->addLayout(alignRow, 0, 0, 1, 4);
    Titel_1_Edit = edit("Titel_1_Edit");
    Titel_2_Edit = edit("Titel_2_Edit");
    Titel_3_Edit = edit("Titel_3_Edit");
    grid->addWidget(Titel_1_Edit, 1, 0, 1, 4);
    grid->addWidget(Titel_2_Edit, 2, 0, 1, 4);
    grid->addWidget(Titel_3_Edit, 3, 0, 1, 4);
    LinkerKommentarLabel = label("LinkerKommentarLabel");
    RechterKommentarLabel = label("RechterKommentarLabel");
    grid->addWidget(LinkerKommentarLabel, 4, 0, 1, 2);
    grid->addWidget(RechterKommentarLabel, 4, 2, 1, 2);
    Komment_1_Edit = edit("Komment_1_Edit");
    Komment_2_Edit = edit("Komment_2_Edit");
    Komment_3_Edit = edit("Komment_3_Edit");
    Komment_4_Edit = edit("Komment_4_Edit");
    Komment1Bttn = new QPushButton(QStringLiteral("..."), TitelGroupBox);
    Komment1Bttn->setObjectName(QStringLiteral("Komment1Bttn"));
    Komment2Bttn = new QPushButton(QStringLiteral("..."), TitelGroupBox);
    Komment2Bttn->setObjectName(QStringLiteral("Komment2Bttn"));
    for (QPushButton *b : {Komment1Bttn, Komment2Bttn}) {
        // An auto-default button inside a dialog could be pressed by Enter while the user is
        // typing in one of the edits.
        b->setAutoDefault(false);
        b->setFixedWidth(28);
    }
    // The left lines are Komment_1 and Komment_2 and the right lines Komment_3 and Komment_4, so
    // each grid row pairs 1 with 3 and 2 with 4. Only the left ones have a dialog button beside
    // them.
    grid->addWidget(Komment_1_Edit, 5, 0);
    grid->addWidget(Komment1Bttn, 5, 1);
    grid->addWidget(Komment_3_Edit, 5, 2, 1, 2);
    grid->addWidget(Komment_2_Edit, 6, 0);
    grid->addWidget(Komment2Bttn, 6, 1);
    grid->addWidget(Komment_4_Edit, 6, 2, 1, 2);
    KopfFolgeSeiteLabel = label("KopfFolgeSeiteLabel");
    KopfFolgeEdit = edit("KopfFolgeEdit");
    grid->addWidget(KopfFolgeSeiteLabel, 7, 0, 1, 4);
    grid->addWidget(KopfFolgeEdit, 8, 0, 1, 4);
    FusszeileLabel = label("FusszeileLabel");
    FussEdit = edit("FussEdit");
    grid->addWidget(FusszeileLabel, 9, 0, 1, 4);
    grid->addWidget(FussEdit, 10, 0, 1, 4);
    SeitenNrCheck = new QCheckBox(TitelGroupBox);
    SeitenNrCheck->setObjectName(QStringLiteral("SeitenNrCheck"));
    SeiteEdit = edit("SeiteEdit");
    grid->addWidget(SeitenNrCheck, 11, 0);
    grid->addWidget(SeiteEdit, 11, 2, 1, 2);
    connect(Komment1Bttn, &QPushButton::clicked, this, [this] { EditCommentLine(1); });
    connect(Komment2Bttn, &QPushButton::clicked, this, [this] { EditCommentLine(2); });
}

void TScoreOption_Titel_Frame::InitPage()
{
    TitelGroupBox->setTitle(OptionText(1646));
    Linkscheck->setText(OptionText(1647));
    CenterCheck->setText(OptionText(1648));
    RechtsCheck->setText(OptionText(1649));
    LinkerKommentarLabel->setText(OptionText(1650, ":"));
    RechterKommentarLabel->setText(OptionText(1651, ":"));
    FusszeileLabel->setText(OptionText(1652, ":"));
    KopfFolgeSeiteLabel->setText(OptionText(1654, ":"));
    SeitenNrCheck->setText(OptionText(1653));
}

void TScoreOption_Titel_Frame::SetAlignment(int value)
{
    // Another value checks none of the three.
    for (QRadioButton *b : {Linkscheck, CenterCheck, RechtsCheck}) {
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
    // These numbers are the stored form and must match those Alignment returns.
    if (value == 0)
        Linkscheck->setChecked(true);
    else if (value == 1)
        CenterCheck->setChecked(true);
    else if (value == 2)
        RechtsCheck->setChecked(true);
}

int TScoreOption_Titel_Frame::Alignment() const
{
    // With no button checked this also gives 0, the same as Linkscheck. SaveToSection therefore
    // tests the buttons before it uses the result.
    return RechtsCheck->isChecked() ? 2 : CenterCheck->isChecked() ? 1 : 0;
}

void TScoreOption_Titel_Frame::SetMusicFont(int line, bool on)
{
    QLineEdit *edit = line == 1 ? Komment_1_Edit : Komment_2_Edit;
    // The line keeps its bytes; the edit shows them as glyphs of the music font or as text.
    const std::string bytes = CommentBytes(line);
    // The flag may change only after CommentBytes has read the edit under the old one. Set
    // earlier, it would make the page decode plain text as glyphs or glyphs as plain text.
    musicFont_[size_t(line - 1)] = on;
    // Starting from the page's font means that switching the flag off brings the ordinary face
    // back.
    QFont face = font();
    if (on) {
        face = MakeCanvasFont(FromQString(TempoFace));
        // The music face keeps the page's own point size, unlike the larger one in the tempo
        // dialog.
        face.setPointSize(font().pointSize());
    }
    edit->setFont(face);
    SetCommentText(line, bytes);
}

std::string TScoreOption_Titel_Frame::CommentBytes(int line) const
{
    // The line must be 1 or 2, since it also indexes musicFont_ as line - 1. Decoding follows the
    // flag and not the edit's font.
    const QLineEdit *edit = line == 1 ? Komment_1_Edit : Komment_2_Edit;
    return musicFont_[size_t(line - 1)] ? MusicTextBytes(edit->text()) : FromQString(edit->text());
}

void TScoreOption_Titel_Frame::SetCommentText(int line, const std::string &bytes)
{
    QLineEdit *edit = line == 1 ? Komment_1_Edit : Komment_2_Edit;
    // The exact reverse of CommentBytes, so the flag must already describe the bytes passed in.
    edit->setText(musicFont_[size_t(line - 1)] ? ShownMusicText(bytes) : ToQString(bytes));
}

void TScoreOption_Titel_Frame::EnableTitles(bool enabled)
{
    // Disabling also clears, so titles of a section shown before do not linger in edits the store
    // has no values for. Enabling leaves the texts alone; LoadFromSection fills them next.
    for (QLineEdit *e : {Titel_1_Edit, Titel_2_Edit, Titel_3_Edit, KopfFolgeEdit}) {
        if (!enabled)
            e->clear();
        e->setEnabled(enabled);
    }
}

void TScoreOption_Titel_Frame::LoadFromConfig(TConfigFile &store)
{
    // For each left line the flag comes first and the text second. SetMusicFont re-encodes
    // whatever the edit still holds, and SetCommentText then replaces it with the stored bytes
    // under the right flag.
    SetAlignment(GetIntegerSetting(store, sidTitleAlign));
    SetMusicFont(1, GetBooleanSetting(store, sidCommentLeft1Coded));
    SetCommentText(1, GetStringSetting(store, sidCommentLeft1));
    SetMusicFont(2, GetBooleanSetting(store, sidCommentLeft2Coded));
    SetCommentText(2, GetStringSetting(store, sidCommentLeft2));
    Komment_3_Edit->setText(ToQString(GetStringSetting(store, sidCommentRight1)));
    Komment_4_Edit->setText(ToQString(GetStringSetting(store, sidCommentRight2)));
    SeitenNrCheck->setChecked(GetBooleanSetting(store, sidPageNumber));
    SeiteEdit->setText(ToQString(PageWordOf(store)));
    FussEdit->setText(ToQString(GetStringSetting(store, sidFooterText)));
    EnableTitles(false);
}

void TScoreOption_Titel_Frame::SaveToConfig(TConfigFile &store)
{
    store.SetInteger(sidTitleAlign, Alignment());
    // CommentBytes gives the stored byte form whichever face the edit shows, and the flag beside
    // it tells a later load how to read those bytes.
    store.SetString(sidCommentLeft1, CommentBytes(1));
    store.SetBoolean(sidCommentLeft1Coded, musicFont_[0]);
    store.SetString(sidCommentLeft2, CommentBytes(2));
    store.SetBoolean(sidCommentLeft2Coded, musicFont_[1]);
    store.SetString(sidCommentRight1, FromQString(Komment_3_Edit->text()));
    store.SetString(sidCommentRight2, FromQString(Komment_4_Edit->text()));
    store.SetBoolean(sidPageNumber, SeitenNrCheck->isChecked());
    store.SetString(sidPageWord, FromQString(SeiteEdit->text()));
    // The footer shown here is the program's default footer too.
    store.SetString(sidFooterText, FromQString(FussEdit->text()));
}

void TScoreOption_Titel_Frame::LoadFromSection()
{
    // Work.Section must be set before this is called.
    const TPrintSectionData &s = *Work.Section;
    EnableTitles(true);
    SetAlignment(s.TitelAllign);
    // SaveToSection holds the same eight pairs; a text added to one table needs its entry in the
    // other, or it is shown without being saved. The left comment lines are missing here because
    // their flag decides the conversion.
    const std::array<std::pair<QLineEdit *, const std::string *>, 8> texts = {{
        {Titel_1_Edit, &s.Ti1}, {Titel_2_Edit, &s.Ti2}, {Titel_3_Edit, &s.Ti3}, {Komment_3_Edit, &s.TeR1},
        {Komment_4_Edit, &s.TeR2}, {KopfFolgeEdit, &s.TiNext}, {FussEdit, &s.Fooder}, {SeiteEdit, &s.PageString},
    }};
    for (const auto &[edit, text] : texts)
        edit->setText(ToQString(*text));
    // As in LoadFromConfig, the flag has to precede the text it describes.
    SetMusicFont(1, s.TeL1WOXF);
    SetCommentText(1, s.TeL1);
    SetMusicFont(2, s.TeL2WOXF);
    SetCommentText(2, s.TeL2);
    SeitenNrCheck->setChecked(s.PageNumOn);
}

void TScoreOption_Titel_Frame::SaveToSection()
{
    TPrintSectionData &s = *Work.Section;
    // A title alignment none of the buttons stands for stays as it was.
    if (Linkscheck->isChecked() || CenterCheck->isChecked() || RechtsCheck->isChecked())
        s.TitelAllign = uint8_t(Alignment());
    const std::array<std::pair<QLineEdit *, std::string *>, 8> texts = {{
        {Titel_1_Edit, &s.Ti1}, {Titel_2_Edit, &s.Ti2}, {Titel_3_Edit, &s.Ti3}, {Komment_3_Edit, &s.TeR1},
        {Komment_4_Edit, &s.TeR2}, {KopfFolgeEdit, &s.TiNext}, {FussEdit, &s.Fooder}, {SeiteEdit, &s.PageString},
    }};
    // The section's old value serves both as the comparison and as the target, so an untouched
    // edit writes back the very bytes it was loaded from.
    for (const auto &[edit, text] : texts)
        *text = EditBytes(*edit, *text);
    // The text is rewritten when its form or its shown content differs. A plain line still reading
    // as it was loaded is skipped, while the same line switched to the music font is encoded anew
    // by CommentBytes.
    for (auto [line, text] : {std::pair{1, &s.TeL1}, std::pair{2, &s.TeL2}}) {
        const bool music = musicFont_[size_t(line - 1)];
        const bool wasMusic = line == 1 ? s.TeL1WOXF : s.TeL2WOXF;
        QLineEdit *edit = line == 1 ? Komment_1_Edit : Komment_2_Edit;
        // A line shown as it was loaded keeps its bytes.
        if (music != wasMusic || edit->text() != (music ? ShownMusicText(*text) : ToQString(*text)))
            *text = CommentBytes(line);
    }
    // The flags are stored after the loop because the loop reads the old ones as wasMusic; stored
    // earlier, a change of form would go unnoticed.
    s.TeL1WOXF = musicFont_[0];
    s.TeL2WOXF = musicFont_[1];
    s.PageNumOn = SeitenNrCheck->isChecked();
}

void TScoreOption_Titel_Frame::RestrictForTapePanel()
{
    HideAllControls(*TitelGroupBox);
}

void TScoreOption_Titel_Frame::EditCommentLine(int line)
{
    TTempoEingabeDlg dialog(this);
    // The dialog starts from the line as it now stands on the page, including edits not yet saved
    // to the section.
    dialog.SetText(CommentBytes(line), musicFont_[size_t(line - 1)]);
    // Both ways of running yield a dialog result; anything but Accepted leaves the line and its
    // flag as they were.
    const int result = RunTempoDialog ? RunTempoDialog(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return;
    std::string text;
    bool music = false;
    dialog.GetText(text, music);
    // Flag before text again: the first call re-encodes the old content, the second replaces it
    // with the dialog's bytes.
    SetMusicFont(line, music);
    SetCommentText(line, text);
}
