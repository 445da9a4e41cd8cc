/*
 * Makes songs from the score test data, puts an editor on them in a shown window and writes down
 * what the editor tells its host as strings a test can compare. A song passes through the MIDI
 * import and EnsureScoreData; ScoredSong keeps the text of that result in a map that lasts for the
 * program and reads later songs from it. A host listens to one song at a time and is handed to the
 * window by reference, so it is created before the window, as FreshGrab does.
 */
#include "editorfixture.h"

#include "desktoppalettes.h"
#include "document/files/songfile.h"
#include "document/midifiles/smfimport.h"
#include "document/songscores.h"
#include "foundation/filetypes.h"
#include "foundation/globals.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "notation/midimapini.h"
#include "song/document/startglobals.h"
#include "song/document/undostore.h"
#include "support/songtext.h"

#include <QCursor>
#include <QDir>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace editortest {

// A failed import is noted as a test failure but does not end the function, so the caller gets a
// song object even then, never null.
std::unique_ptr<TTapeSong> ImportSong(const std::string &name)
{
    const std::string path = std::string(SONAVIA_SCORES_DATA) + "/" + name;
    auto song = std::make_unique<TTapeSong>(path);
    TSmfImportOptions options;
    options.Read.KaraokeFile = FileTypeOfName(path) == ftKaraoke;
    TSmfImport reader(*song, options, nullptr);
    EXPECT_TRUE(reader.ImportFile(path).Ok()) << name;
    song->EnsureScoreData();   // the default arrangement, as a score view builds it
    return song;
}

std::unique_ptr<TTapeSong> ScoredSong(const std::string &name)
{
    // Both statics take their value at the first call. Only addresses are compared: a settings
    // file or note map library put in place of the first one leads to a fresh import.
    static const TConfigFile *settings = SettingsFile.get();
    static const TNotenMapList *maps = NoteMapLibrary.get();
    if (SettingsFile.get() != settings || NoteMapLibrary.get() != maps) {
        auto song = ImportSong(name);
        song->EnsureScoreData();
        return song;
    }
    // The text form, and the import's marks the text form leaves out.
    struct TScored {
        std::vector<std::string> Lines;
        bool FromMidiFile = false, WorkScore = false;
    };
    static std::map<std::string, TScored> scored;
    auto found = scored.find(name);
    if (found == scored.end()) {
        auto song = ImportSong(name);
        song->EnsureScoreData();
        // Only the fact that a working score exists is kept, because the song it was found on ends
        // with this block. The score itself is built again below for the new song.
        TScored s{{}, song->FromMidiFile, song->WorkScore != nullptr};
        WriteText(*song, s.Lines);
        found = scored.emplace(name, std::move(s)).first;
    }
    const TScored &s = found->second;
    const std::string path = std::string(SONAVIA_SCORES_DATA) + "/" + name;
    auto song = std::make_unique<TTapeSong>(path);
    ReadSongTextLines(*song, s.Lines, path);
    song->EnsureScoreData();
    // Needs the score data made by the line above; GetScoreData(0) is used here without a null
    // check.
    song->GetScoreData(0)->PrintSection->ApplyTrackOffsets(true);
    song->FromMidiFile = s.FromMidiFile;
    // The working score as the import builds it.
    if (s.WorkScore)
        BuildScoreData(*song, true, TSongScoreDefaults::FromPrintInfos(DefaultPrintInfos));
    return song;
}

std::string SongText(TTapeSong &song)
{
    return SongTextOf(song);
}

void UseMusicFonts()
{
    static const int fonts = RegisterProgramFonts(std::string(SONAVIA_SHIPPED_DATA) + "/");
    (void)fonts;
}

void TRecordingHost::SetSong(TTapeSong *song)
{
    // The old subscription ends before the null test, so SetSong(nullptr) just stops the
    // listening. Calls and Pushed keep what they hold.
    heard_.Reset();
    if (!song)
        return;
    heard_ = song->Changes.Subscribe([this](const TSongChange &change) {
        if (change.Cause != TSongChangeCause::Edit)
            return;
        Calls.push_back("push");
        ++Pushed;
    });
}

void TRecordingHost::PagesChanged(int count, bool keepTab)
{
    Calls.push_back("pages " + std::to_string(count) + (keepTab ? " keep" : ""));
}

void TRecordingHost::CurrentPageChanged(int index)
{
    Calls.push_back("page " + std::to_string(index));
}

void TRecordingHost::ScrollChanged(QSize, int32_t, int32_t) {}

void TRecordingHost::ZoomStepChanged(int step)
{
    Calls.push_back("zoom step " + std::to_string(step));
}

void TRecordingHost::BarsSelected(bool any)
{
    Calls.push_back(any ? "bars" : "no bars");
}

void TRecordingHost::ShowMessage(int captionId, int textId)
{
    Calls.push_back("message " + std::to_string(captionId) + " " + std::to_string(textId));
}

void TRecordingHost::ShowError(const std::string &text)
{
    Calls.push_back("error " + text);
}

void TRecordingHost::PointerOver(const TScoreHit &hit)
{
    // Only the latest hit is kept and nothing enters Calls, so pointer moves do not disturb a
    // comparison of the call list.
    Pointer = hit;
}

TEditorWindow::TEditorWindow(TRecordingHost &host, bool dark, QSize size)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    setFont(font);
    setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
    resize(size);
    editor_ = new TScoreEditor(this, host);
    editor_->setGeometry(0, 0, size.width(), size.height());
    // The pointer is parked far from the window before it is shown, so that no stray hover changes
    // the picture.
    QCursor::setPos(QPoint(3000, 3000));
    show();
    (void)QTest::qWaitForWindowExposed(this);
}

bool WritingPictures()
{
    return !qEnvironmentVariableIsEmpty("SONAVIA_PNG_DIR");
}

void WritePicture(const QImage &picture, const std::string &name)
{
    if (!WritingPictures())
        return;
    const QString folder = qEnvironmentVariable("SONAVIA_PNG_DIR");
    QDir().mkpath(folder);
    picture.save(folder + "/" + QString::fromStdString(name) + ".png");
}

QImage FreshGrab(TTapeSong &song, const TScoreEditor &at, double ratio)
{
    TRecordingHost host(&song);
    TEditorWindow window(host);
    TScoreEditor &e = window.Editor();
    e.resize(at.size());
    e.SetSong(&song, 0);
    e.SetZoom(at.Zoom());
    // Scroll offsets count zoomed pixels, so they are set after the size, the song and the zoom.
    e.SetScrollX(at.Strip().ScrollX);
    e.SetScrollY(at.Strip().ScrollY);
    return e.Grab(ratio);
}

}  // namespace editortest
