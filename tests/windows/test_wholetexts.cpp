// Texts a user reads whole, or cut with an ellipsis, on the sweep's song
// opened through the program's open path: the toolbar's positions up to
// bar 9999 at every window width, the event list's rows in a narrow list,
// the style maker's note choices, the velocity compressor's presets in both
// languages.
#include "sweepprogram.h"
#include "windowchecks.h"

#include "controls/buttons/speedbttn.h"
#include "dialogs/midisetup/hexform.h"
#include "document/files/openanyfile.h"
#include "document/files/songfile.h"
#include "document/song.h"
#include "editing/noteshift.h"
#include "editing/scorelayoutoperations.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "notation/deffile.h"
#include "platform/canvas/recordingcanvas.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "sequencer/eventlist/eventform.h"
#include "sequencer/eventlist/eventrowpaint.h"
#include "sequencer/tapepanel.h"
#include "shell/main/maintransport.h"
#include "shell/main/mainwindow.h"
#include "shell/song/tapeview.h"
#include "song/document/part.h"
#include "song/document/track.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace {

// The window's place and the desktop's font, as the sweep left them, back
// after the test.
class TKeptWindow {
public:
    explicit TKeptWindow(TVanto &window) : window_(window), geometry_(window.geometry()) {}
    ~TKeptWindow()
    {
        TSweepProgram::Get().UseDesktop(9, false);
        window_.setGeometry(geometry_);
        QApplication::processEvents();
    }

private:
    TVanto &window_;
    QRect geometry_;
};

// What of the label's text the label cannot show, or what covers it.
std::string PositionTrouble(TVanto &window, const char *name)
{
    const auto *label = window.findChild<QLabel *>(QLatin1String(name));
    if (!label || !label->isVisible())
        return std::string(name) + " is not shown";
    const int needed = label->fontMetrics().horizontalAdvance(label->text());
    if (needed > label->contentsRect().width())
        return std::string(name) + " \"" + label->text().toStdString() + "\" needs " + std::to_string(needed) +
               " pixels, has " + std::to_string(label->contentsRect().width());
    if (!window.MainPanel()->rect().contains(label->geometry()))
        return std::string(name) + " reaches past the toolbar";
    for (const char *button : {"StartBttn", "CloseBttn"})
        if (label->geometry().intersects(window.Button(button)->geometry()))
            return std::string(name) + " lies under " + button;
    return {};
}

TEST(WholeTexts, TheToolbarShowsTheLongestPositionsWholeAtEveryWidthAndFont)
{
    TSweepProgram &program = TSweepProgram::Get();
    program.ShowView(2);
    TVanto &window = program.Window();
    TKeptWindow kept(window);
    TTapeSong &song = program.Song();
    // Bar 100 was cut in a window 1250 pixels wide; bar 9999 is the last a
    // song has, hours into it.
    const int32_t ticks[] = {song.TaktArtList.BarBeatTickToTick(100, 1, 0),
                             song.TaktArtList.BarBeatTickToTick(9999, 4, 479)};
    struct Case {
        int points;
        int width;
    };
    // 960 is the width of a 1920-pixel screen at 200 %.
    const Case cases[] = {{9, 1280}, {9, 1250}, {9, 960}, {13, 1280}, {13, 960}};
    for (const Case &c : cases) {
        program.UseDesktop(c.points, false);
        window.setWindowState(Qt::WindowNoState);
        window.resize(c.width, 700);
        QTRY_COMPARE(window.MainPanel()->width(), c.width);
        for (int32_t tick : ticks) {
            window.Transport().ShowPosition(&song, tick);
            for (const char *name : {"BarPosLabel", "TimePosLabel"})
                EXPECT_EQ(PositionTrouble(window, name), "") << c.points << " pt, " << c.width << " pixels";
        }
        SaveWindowGrabs(window, QStringLiteral("toolbar-%1pt-%2").arg(c.points).arg(c.width));
    }
}

// The program in the language of the letter while it lives, English after;
// the main window then shows its texts again in English, as after the options
// dialog changed the language (it may have refreshed a caption meanwhile).
class TLanguage {
public:
    explicit TLanguage(char letter) { Use(letter); }
    ~TLanguage()
    {
        Use('e');
        TSweepProgram::Get().Window().RefreshLanguage();
    }

private:
    static void Use(char letter)
    {
        SettingsFile->SetString(sidLanguageLetter, std::string(1, letter));
        LoadLanguage();
    }
};

// The texts of the recording's text operations, as the user reads them.
std::vector<std::pair<std::string, TRect>> TextsOf(const TRecording_Canvas &canvas)
{
    std::vector<std::pair<std::string, TRect>> texts;
    for (const TRecordedOperation &op : canvas.Operations()) {
        if (op.Line.rfind("TextOut ", 0) != 0)
            continue;
        const size_t open = op.Line.find('"'), close = op.Line.find("\" font=");
        texts.emplace_back(op.Line.substr(open + 1, close - open - 1), op.Box);
    }
    return texts;
}

bool EndsInEllipsis(const std::string &text)
{
    const std::string dots = "\u2026";
    return text.size() >= dots.size() && text.compare(text.size() - dots.size(), dots.size(), dots) == 0;
}

// Every row of the song's event list in a list of its usual width and in a
// narrow one: each text inks only its own row, above the row's line; a text
// that does not fit ends in an ellipsis and is the row's last.
TEST(WholeTexts, EventListRowsKeepTheirTextsInsideAndEndCutOnesInAnEllipsis)
{
    TSweepProgram &program = TSweepProgram::Get();
    program.ShowView(2);
    TEventForm &form = OpenedEventList(program);
    ASSERT_FALSE(form.Rows().empty());
    TEventRowPainter painter = form.Painter();
    const int32_t height = TEventRowPainter::RowHeight;
    bool someCut = false;
    for (const int32_t width : {278, 150}) {
        for (const TEditObj &row : form.Rows()) {
            TRecording_Canvas canvas;
            painter.Paint(canvas, program.Song(), row, TRect{0, 0, width, height}, false, nullptr);
            const auto texts = TextsOf(canvas);
            const TEventRowLook look = painter.Look(program.Song(), row, nullptr);
            for (size_t i = 0; i < texts.size(); ++i) {
                const auto &[text, box] = texts[i];
                EXPECT_TRUE(box.Left >= 0 && box.Right <= width && box.Top >= 0 && box.Bottom <= height - 1)
                    << text << " inks " << box.Left << "," << box.Top << " " << box.Right << "," << box.Bottom
                    << " in a row of " << width << " x " << height;
                if (EndsInEllipsis(text)) {
                    someCut = true;
                    EXPECT_EQ(i, texts.size() - 1) << text << " is cut but a text follows it";
                }
            }
            const bool cut = !texts.empty() && EndsInEllipsis(texts.back().first);
            for (const std::string &part : {look.Label, look.Value1, look.Value2, look.Value3}) {
                // Texts with control characters show as the recording escapes them.
                if (part.empty() || cut ||
                    std::any_of(part.begin(), part.end(), [](char ch) { return uint8_t(ch) < 0x20; }))
                    continue;
                const std::string whole = CodePageToUtf8(part);
                EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const auto &t) { return t.first == whole; }))
                    << "\"" << whole << "\" is neither shown whole nor cut with an ellipsis at width " << width;
            }
        }
    }
    EXPECT_TRUE(someCut) << "no row of the song was too long for the narrow list";
}

// At 960 x 540, the screen of 1920 x 1080 at 200 %, the style maker's marked
// notes choices and chord boxes lie whole inside their group.
TEST(WholeTexts, TheStyleMakersMarkedNotesChoicesLieWholeInTheirGroupOnALowScreen)
{
    const TWindowEntry *maker = nullptr;
    for (const TWindowEntry &entry : WindowCatalogue())
        if (entry.Name == "TStyleMakerDlg")
            maker = &entry;
    ASSERT_NE(maker, nullptr);
    bool met = false;
    const std::string trouble = MeetWindow(*maker, [&](QWidget &window, int) {
        met = true;
        // As the screen leaves it: smaller than the size it asks for.
        window.setMinimumSize(1, 1);
        window.resize(956, 536);
        QApplication::processEvents();
        auto *group = window.findChild<QGroupBox *>(QStringLiteral("NotenGroupBox"));
        ASSERT_NE(group, nullptr);
        for (QWidget *child : group->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!child->isVisible())
                continue;
            EXPECT_TRUE(group->contentsRect().contains(child->geometry()))
                << child->objectName().toStdString() << " lies outside its group";
            EXPECT_GE(child->height(), child->minimumSizeHint().height())
                << child->objectName().toStdString() << " is squeezed";
        }
    });
    EXPECT_EQ(trouble, "");
    EXPECT_TRUE(met);
}

// The compressor's presets name their range and the playing technique in
// the program's language.
TEST(WholeTexts, TheVelocityPresetsReadInBothLanguages)
{
    const TWindowEntry *compressor = nullptr;
    for (const TWindowEntry &entry : WindowCatalogue())
        if (entry.Name == "TCompressorFuncDlg")
            compressor = &entry;
    ASSERT_NE(compressor, nullptr);
    struct Case {
        char letter;
        std::vector<std::string> presets;
    };
    const Case cases[] = {
        {'e', {"121..127 Harmonics", "106..120 Slide", "091..105 Hammer-on", "076..090 Muted", "061..075 Dead notes",
               "041..060 Open, hard", "021..040 Open, medium", "001..020 Open, soft"}},
        {'d', {"121..127 Flageolett", "106..120 Slide", "091..105 Hammer-on", "076..090 Abgedämpft",
               "061..075 Dead Notes", "041..060 Offen, kräftig", "021..040 Offen, mittel", "001..020 Offen, leise"}},
    };
    for (const Case &c : cases) {
        TLanguage language(c.letter);
        std::vector<std::string> shown;
        EXPECT_EQ(MeetWindow(*compressor,
                             [&](QWidget &window, int) {
                                 auto *list = window.findChild<QListWidget *>(QStringLiteral("ValueListBox"));
                                 for (int i = 0; list && i < list->count(); ++i)
                                     shown.push_back(list->item(i)->text().toStdString());
                             }),
                  "");
        EXPECT_EQ(shown, c.presets) << c.letter;
    }
}

// Refusals of edits, of a MIDI message too long and a definition file
// that cannot be read reach the user in the program's language.
TEST(WholeTexts, RefusalsAndDefinitionWarningsReadInTheProgramsLanguage)
{
    TSweepProgram &program = TSweepProgram::Get();
    TTapeSong &song = program.Song();
    int32_t track = 1;
    while (track < 64 && !(song.Track(track) && song.Track(track)->Parts->Count() > 0))
        ++track;
    ASSERT_TRUE(song.Track(track) && song.Track(track)->Parts->Count() > 0);
    const TPart *part = song.Track(track)->Parts->Part(0);
    const auto refusal = [](const std::function<void()> &run) {
        try {
            run();
        } catch (const SonaviaError &error) {
            return std::string(error.what());
        }
        return std::string("no refusal");
    };
    const std::string missing = FromQString(program.Home(QStringLiteral("nowhere/Macros.ini")));
    struct Case {
        char letter;
        std::string noNote, tooLong, notRead;
    };
    const Case cases[] = {
        {'e', "There is no note of pitch 0 at that place.", "A message of 65537 bytes is longer than 65536 bytes",
         "not read: "},
        {'d', "An dieser Stelle liegt keine Note der Tonhöhe 0.", "Eine Nachricht von 65537 Bytes ist länger als 65536 Bytes",
         "nicht gelesen: "},
    };
    for (const Case &c : cases) {
        TLanguage language(c.letter);
        EXPECT_EQ(refusal([&] { DoShiftNoteKey(song, track, part->PartStart, part->PartStart, 0, 1); }), c.noNote);
        EXPECT_EQ(refusal([] {
                      THexBuffer buffer;
                      buffer.Load(std::vector<uint8_t>(size_t(THexBuffer::MaxBytes) + 1, 0));
                  }),
                  c.tooLong);
        ClearDefinitionWarnings();
        EXPECT_TRUE(ReadDefinitionLines(missing).empty());
        ASSERT_FALSE(DefinitionWarnings().empty());
        EXPECT_EQ(DefinitionWarnings().back().Reason.rfind(c.notRead, 0), 0u) << DefinitionWarnings().back().Reason;
        ClearDefinitionWarnings();
    }
}

// A song whose file names no page word, or an older version's word of
// either language, prints the word of the language it is opened in; a word
// of the user's own stays.
TEST(WholeTexts, ThePageWordOfASongFollowsTheLanguageUnlessItIsTheUsersOwn)
{
    TSweepProgram &program = TSweepProgram::Get();
    const std::string path = FromQString(program.Home(QStringLiteral("Music/pageword.tsn")));
    SaveSongText(path, program.Song(), 0);
    std::vector<std::string> lines;
    {
        std::ifstream in(path, std::ios::binary);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    ASSERT_TRUE(std::none_of(lines.begin(), lines.end(),
                             [](const std::string &l) { return l.find("PageString=") != std::string::npos; }))
        << "the language's own word is written";
    struct Case {
        char letter;
        const char *stored;   // the page word line's value; none when null
        std::string printed;
    };
    const Case cases[] = {
        {'e', nullptr, "Page"},   {'d', nullptr, "Seite"}, {'e', "Seite", "Page"},
        {'d', "Page", "Seite"},   {'e', "Blatt", "Blatt"}, {'d', "Blatt", "Blatt"},
    };
    for (const Case &c : cases) {
        TLanguage language(c.letter);
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            for (const std::string &line : lines) {
                out << line << "\n";
                const size_t at = line.find("[TextSectionStart]");
                if (c.stored && at != std::string::npos)
                    out << line.substr(0, at) << "PageString=\"" << c.stored << "\"\n";
            }
        }
        TOpenedFile opened = OpenAnyFile(path);
        ASSERT_TRUE(opened.Song) << opened.Error;
        TScoreData *score = ArrangementScore(*opened.Song, 0);
        ASSERT_TRUE(score && score->PrintSection);
        EXPECT_EQ(score->PrintSection->PageString, c.printed)
            << c.letter << " " << (c.stored ? c.stored : "(none)");
    }
}

}  // namespace
