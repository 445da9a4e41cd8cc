/*
 * Turns a song's karaoke syllables, and on request its chords, into lines of plain text, and shows
 * them in a floating window where they can be edited and saved. With chords, the two lists are
 * merged by tick while a lyric line and a chord line grow side by side and are ended together. The
 * window does not build the text itself: it is handed lines and reports its buttons as codes
 * through ButtonMessage. Saving writes the memo as it then stands, edits included.
 */
#include "sequencer/globalpanel/songtext.h"

#include "document/files/lyricsfile.h"

#include "controls/buttons/bitbttn.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/textbttn.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/textfile.h"
#include "foundation/translate.h"
#include "notation/chords.h"
#include "song/events/inlinecodes.h"
#include "song/events/textcolls.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPlainTextEdit>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Stands in for the tick of a list that has run out, so the other list's next entry sorts first.
constexpr int32_t SongTextNoTick = INT32_MAX;
constexpr size_t SongTextLineLimit = 79;

// The entries of a list with a non-empty text, in order.
std::vector<const TStrCounter *> SongTextEntries(const TStrCounterColl &list)
{
    // The pointers refer to the list's own entries, so they hold only while the list is unchanged.
    // Leaving out empty texts lets the code below read the first character of an entry unchecked.
    std::vector<const TStrCounter *> entries;
    for (int i = 0; i < list.Count(); ++i)
        if (!list.Entry(i)->GetText().empty())
            entries.push_back(list.Entry(i));
    return entries;
}

bool SongTextBreak(const TStrCounter &entry)
{
    return entry.GetText()[0] == '\r';
}

// Appends a syllable to the line; a line feed inside it (as karaoke files
// mark a new line) ends the line there, through the flush.
template <class Flush>
void AppendSyllable(std::string &line, std::string_view text, Flush &&flush)
{
    // With "ab\ncd" and a line holding "x", the flush sees "xab" and "cd" starts the next line.
    // The flush has to empty the line itself.
    for (size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n')) {
        line += text.substr(0, lf);
        flush();
        text.remove_prefix(lf + 1);
    }
    line += text;
}

std::vector<std::string> LyricLinesOnly(const std::vector<const TStrCounter *> &syllables)
{
    std::vector<std::string> lines;
    std::string line;
    for (const TStrCounter *entry : syllables) {
        if (SongTextBreak(*entry)) {
            lines.push_back(line);
            line.clear();
        } else {
            AppendSyllable(line, entry->GetText(), [&] {
                lines.push_back(line);
                line.clear();
            });
        }
        // The length is checked once the syllable is in, so a long line is not cut inside a word
        // part: 76 characters plus 6 give a line of 82.
        if (line.size() > SongTextLineLimit) {
            lines.push_back(line);
            line.clear();
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// Walks both lists in one pass, taking the entry with the lower tick. At equal ticks the syllable
// goes first, because the chord's place is worked out from the column where that syllable starts.
std::vector<std::string> LyricAndChordLines(const std::vector<const TStrCounter *> &syllables,
                                            const std::vector<const TStrCounter *> &chords)
{
    std::vector<std::string> lines;
    std::string L, C;
    // lc is the index in L where the latest syllable starts and lt its tick; cc is one more than
    // the index in C where the latest chord name starts and ct its tick.
    int64_t lc = 0, lt = 0, cc = 0, ct = 0;
    size_t k = 0, h = 0;
    const auto flush = [&] {
        lines.push_back(C);
        lines.push_back(L);
        C.clear();
        L.clear();
        lc = cc = 0;
    };
    while (k < syllables.size() || h < chords.size()) {
        const int64_t kt = k < syllables.size() ? syllables[k]->Tick : SongTextNoTick;
        const int64_t ht = h < chords.size() ? chords[h]->Tick : SongTextNoTick;
        if (h < chords.size() && (ht < kt || k >= syllables.size())) {
            size_t pad = 1;
            if (lt > ct && lc > cc) {
                // Spreads the columns between the last chord and the last syllable by time. With
                // cc 2 at tick 0, lc 6 at tick 480 and a chord at 480, n is 4 and the pad 5; after
                // a chord line of 2 characters the name starts at index 7, one right of its
                // syllable. A chord at 720 gives n 6 and pad 7.
                const double n = std::nearbyint(double(lc - cc) / double(lt - ct) * double(ht - ct));
                pad = n >= 0 ? size_t(std::min(n, 1000.0)) + 1 : 0;
            }
            // The pad never carries the chord line past 80 characters.
            pad = std::min(pad, 80 - std::min<size_t>(80, C.size()));
            cc = int64_t(C.size() + pad + 1);
            ct = ht;
            C += std::string(pad, ' ') + ChordTextForDisplay(ChordTextNamePart(chords[h]->GetText()));
            ++h;
        } else {
            const TStrCounter &syllable = *syllables[k];
            if (SongTextBreak(syllable)) {
                flush();
            } else {
                const TStrCounter *next = k + 1 < syllables.size() ? syllables[k + 1] : nullptr;
                // A syllable keeps its stored text only if the next one begins with a blank; the
                // others, the last included, go through NormalizeChordSuffix.
                const bool asStored = next && next->GetText()[0] == ' ';
                const std::string text = asStored ? syllable.GetText() : NormalizeChordSuffix(syllable.GetText(), true);
                // The part up to the last line feed goes in first, so that lc is measured on the
                // line that holds the rest. Without a line feed, npos + 1 wraps to 0 and nothing
                // is appended yet.
                AppendSyllable(L, std::string_view(text).substr(0, text.rfind('\n') + 1), flush);
                lc = int64_t(L.size());
                lt = kt;
                L += text.substr(text.rfind('\n') + 1);
            }
            ++k;
        }
        if (C.size() > SongTextLineLimit || L.size() > SongTextLineLimit)
            flush();
    }
    // A chord line without a lyric line under it is kept too.
    if (!L.empty()) {
        lines.push_back(C);
        lines.push_back(L);
    } else if (!C.empty()) {
        lines.push_back(C);
    }
    return lines;
}

}  // namespace

std::vector<std::string> SongTextLines(const TTapeSong &song, bool withChords)
{
    std::vector<std::string> lines{song.SongName, ""};
    const std::vector<const TStrCounter *> syllables = SongTextEntries(song.KaraokeList);
    const std::vector<std::string> text =
        withChords ? LyricAndChordLines(syllables, SongTextEntries(song.ChordList)) : LyricLinesOnly(syllables);
    lines.insert(lines.end(), text.begin(), text.end());
    return lines;
}

// ---- The window ----------------------------------------------------------------------------

TSongTextWindow::TSongTextWindow(QWidget *panel) : QWidget(panel, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("GlobalCtrlKaraokeTXT"));
    setWindowTitle(QStringLiteral("SongText Tool"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0xE0, 0xDE, 0xD8));
    setPalette(palette);
    TextMemo = new QPlainTextEdit(this);
    TextMemo->setObjectName(QStringLiteral("TextMemo"));
    TextMemo->setGeometry(2, 24, 553, 233);
    TextMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font(QStringLiteral("Courier New"));
    font.setPointSize(8);
    TextMemo->setFont(font);
    WriteChordsBttn = new TC2_SpeedBttn(this);
    WriteChordsBttn->setObjectName(QStringLiteral("WriteChordsBttn"));
    WriteChordsBttn->SetGroupIndex(1);
    WriteChordsBttn->SetAllowAllUp(true);
    WriteChordsBttn->SetDown(true);
    WriteChordsBttn->setGeometry(8, 265, 113, 26);
    WriteChordsBttn->SetCaption(Translate(6130, "Chords"));
    SaveTxtBtn = new TC2_BitBttn(this);
    SaveTxtBtn->setObjectName(QStringLiteral("SaveTxtBtn"));
    SaveTxtBtn->setGeometry(122, 265, 119, 26);
    SaveTxtBtn->SetCaption(Translate(6131, "Save") + "...");
    CloseBtn = new TC2_TextBttn(this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->setGeometry(460, 265, 95, 26);
    CloseBtn->SetCaption(Translate(6133, "Close"));
    connect(WriteChordsBttn, &TC2_SpeedBttn::OnClick, this, [this] { emit ButtonMessage(0); });
    connect(SaveTxtBtn, &TC2_BitBttn::OnClick, this, [this] { emit ButtonMessage(1); });
    connect(CloseBtn, &TC2_BitBttn::OnClick, this, [this] { emit ButtonMessage(2); });
    setFixedSize(CloseBtn->x() + CloseBtn->width() + 2, CloseBtn->y() + CloseBtn->height() + 2);
}

void TSongTextWindow::SetLines(const std::vector<std::string> &lines)
{
    QStringList text;
    for (const std::string &line : lines)
        text << ToQString(line);
    TextMemo->setPlainText(text.join(QLatin1Char('\n')));
}

std::vector<std::string> TSongTextWindow::Lines() const
{
    std::vector<std::string> lines;
    const QStringList text = TextMemo->toPlainText().split(QLatin1Char('\n'));
    for (const QString &line : text)
        lines.push_back(FromQString(line));
    return lines;
}

bool TSongTextWindow::WithChords() const
{
    return WriteChordsBttn->Down();
}

bool TSongTextWindow::SaveToFile()
{
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setNameFilter(ToQString(Translate(6135, "Text files")) + QStringLiteral(" (*.txt *.TXT)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString fileName = dialog.selectedFiles().constFirst();
    // As lyrics files: the program's code page with CR LF; a character it
    // lacks is named and nothing is written.
    std::string error;
    // Passes the memo's own Unicode text and not Lines(), which is already in the code page, so
    // that the writer can still find a character the code page lacks.
    if (!WriteLyricsFile(QFile::encodeName(fileName).toStdString(), TextMemo->toPlainText().split(QLatin1Char('\n')),
                         error)) {
        ShowMessageBox(this, Translate(12150, "Information"), error, 0);
        return false;
    }
    return true;
}

void TSongTextWindow::keyPressEvent(QKeyEvent *event)
{
    // Hiding sends no close event and so no ButtonMessage; the memo keeps its text.
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Closing by the title bar reports the same code as the Close button, so one handler serves both.
void TSongTextWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    emit ButtonMessage(2);
}
