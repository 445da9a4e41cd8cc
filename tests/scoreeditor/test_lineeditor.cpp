// The line editor on real songs opened through the MIDI import: the line
// scrolled bar by bar and following the play position, zoom steps and the
// stored zoom, the ruler marks, the pointer by QTest, note input by mouse
// undone byte for byte, and the song's saved forms untouched by the view.
#include "editorfixture.h"

#include "desktoppalettes.h"

#include "document/files/songfile.h"
#include "editing/undoapply.h"
#include "engine/scoreline.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "platform/canvas/recordingcanvas.h"
#include "scoreeditor/lineeditor.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/maps/timesigmap.h"
#include "support/golden.h"

#include <QCursor>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using editortest::TRecordingHost;

class TLineHost : public TLineEditorHost {
public:
    void LineShown(int32_t first, int32_t end) override { Calls.push_back("shown " + std::to_string(first) + "-" + std::to_string(end)); }
    void PositionChanged(int32_t tick) override { Calls.push_back("position " + std::to_string(tick)); }
    void PositionToSequencer(int32_t tick) override { Calls.push_back("sequencer " + std::to_string(tick)); }
    void StaffSelected(int32_t track, int index) override
    {
        Calls.push_back("staff " + std::to_string(track) + " " + std::to_string(index));
    }
    void ShowEditorPopup(QPoint) override { Calls.push_back("editor-popup"); }
    void ShowBarPopup(QPoint) override { Calls.push_back("bar-popup"); }
    std::string Last() const { return Calls.empty() ? std::string() : Calls.back(); }
    std::vector<std::string> Calls;
};

// A shown window holding a line editor.
struct TLineWindow {
    TLineWindow(TTapeSong *song, int arrangement, QSize size = QSize(900, 400), bool dark = false)
        : Host(song)
    {
        editortest::UseMusicFonts();
        if (dark)
            Window.setPalette(DarkDesktopPalette());
        Window.resize(size);
        Editor = new TLineEditor(&Window, Host, &Line);
        Editor->setGeometry(0, 0, size.width(), size.height());
        Window.show();
        Editor->SetSong(song, arrangement, 0);
    }
    TRecordingHost Host;
    TLineHost Line;
    QWidget Window;
    TLineEditor *Editor;
};

std::string SongBinary(TTapeSong &song)
{
    QTemporaryDir folder;
    const std::string path = folder.filePath("line.tsb").toStdString();
    SaveSongBinary(path, song);
    QFile file(QString::fromStdString(path));
    file.open(QIODevice::ReadOnly);
    return file.readAll().toStdString();
}

}  // namespace

TEST(LineEditor, ShowsTheOrchestralSongBarByBar)
{
    auto song = editortest::ImportSong("concerto_for_orchestra_1.mid");
    // The score view builds the default arrangement before any of its views.
    song->GetScoreData(0);
    TLineWindow w(song.get(), 0);
    TLineEditor &e = *w.Editor;
    ASSERT_TRUE(e.Active());
    EXPECT_EQ(e.ZoomIndex(), 1);
    EXPECT_GT(e.StaffCount(), 10);
    EXPECT_EQ(e.FirstBar(), 1);
    EXPECT_GT(e.EndBar(), 2);
    const QImage image = e.Grab(1);
    editortest::WritePicture(image, "line_orchestra");
    for (int32_t bar = 0; bar < 4; ++bar) {
        e.SetFirstBar(bar);
        EXPECT_EQ(e.FirstBar(), bar + 1);
        EXPECT_EQ(e.LineStartTick(), song->TaktArtList.BarToTick(bar + 1));
    }
}
