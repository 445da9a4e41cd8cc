#pragma once
// What the score editor tests share: real songs opened through the MIDI
// import, a host that records what the editor asks of its form and counts
// the edits committed on the song, and a shown window holding a page editor
// in the light or dark desktop palette.
#include "document/song.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/scoreeditorhost.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace editortest {

std::unique_ptr<TTapeSong> ImportSong(const std::string &name);
// The imported song with its first arrangement built, as the first score view
// builds it. The import and the arrangement run once per song and program;
// each call reads a fresh song from their text form, the staves' offsets in
// force and the import's working score built as after the import (the same
// pages, recordings, saved text and bytes). The build reads the settings and
// the note maps: under others than the first call's (a test's own), the song
// is imported and built afresh.
std::unique_ptr<TTapeSong> ScoredSong(const std::string &name);
// The song's text form, as saved.
std::string SongText(TTapeSong &song);
// The music fonts of the source tree, once.
void UseMusicFonts();

// Counts the edits committed on its song ("push" in the calls), as the
// song window hears them.
class TRecordingHost : public TScoreEditorHost {
public:
    explicit TRecordingHost(TTapeSong *song = nullptr) { SetSong(song); }
    void PagesChanged(int count, bool keepTab) override;
    void CurrentPageChanged(int index) override;
    void ScrollChanged(QSize extent, int32_t x, int32_t y) override;
    void ZoomStepChanged(int step) override;
    void BarsSelected(bool any) override;
    void ShowMessage(int captionId, int textId) override;
    void ShowError(const std::string &text) override;
    void PointerOver(const TScoreHit &hit) override;
    void SetSong(TTapeSong *song);

    std::vector<std::string> Calls;
    int Pushed = 0;
    TScoreHit Pointer;

private:
    TSongChangeSubscription heard_;
};

// A shown window with a page editor filling it.
class TEditorWindow : public QWidget {
public:
    TEditorWindow(TRecordingHost &host, bool dark = false, QSize size = QSize(900, 700));
    TScoreEditor &Editor() { return *editor_; }

private:
    TScoreEditor *editor_;
};

// What an editor freshly opened on the song shows where `at` stands (size,
// zoom, scroll).
QImage FreshGrab(TTapeSong &song, const TScoreEditor &at, double ratio);

bool WritingPictures();
void WritePicture(const QImage &picture, const std::string &name);

}  // namespace editortest
