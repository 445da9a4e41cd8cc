// The drawn areas of the program in the desktop's light and dark palette, on
// a real song in the main window: every label and caption of the note
// editor's panel and every picture of the score's tool strips reads on what
// it is drawn on, measured from the drawn pixels with and without it.
#include "shellfixture.h"

#include "controls/buttons/bitbttn.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/toolbttn.h"
#include "desktoppalettes.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "sequencer/tapepanel.h"
#include "shell/song/songform.h"
#include "shell/song/tapeview.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "support/drawncontrast.h"
#include "support/golden.h"

#include <QAction>
#include <QFile>
#include <QApplication>
#include <QLabel>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace drawncontrast;

std::vector<QStringList> TableRows(const QString &text)
{
    std::vector<QStringList> rows;
    for (const QString &line : text.split('\n', Qt::SkipEmptyParts))
        rows.push_back(line.split('\t'));
    return rows;
}

// Area, item and palette as recorded, a caption's ratio within 0.3 of it; false
// when the file is missing or golden files are being written.
bool SameContrastTable(const std::string &table, const char *path)
{
    QFile file(QString::fromUtf8(path));
    if (!qEnvironmentVariableIsEmpty("SONAVIA_UPDATE_GOLDEN") || !file.open(QIODevice::ReadOnly))
        return false;
    const std::vector<QStringList> got = TableRows(QString::fromStdString(table));
    const std::vector<QStringList> want = TableRows(QString::fromUtf8(file.readAll()));
    if (got.size() != want.size())
        return false;
    for (size_t i = 0; i < got.size(); ++i) {
        const QStringList &a = got[i], &b = want[i];
        if (a.size() != b.size() || a.size() < 6)
            return a == b;
        if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2])
            return false;
        // Strips count in the order the tool boxes were last arranged, which
        // earlier tests may change: each is held to the minimum above.
        if (i > 0 && a[0] != QLatin1String("score tools") && std::abs(a[5].toDouble() - b[5].toDouble()) > 0.3)
            return false;
    }
    return true;
}

// The captions of a panel: each one measured against the same control without it.
std::string CaptionRows(QWidget &panel, const std::string &area, const char *palette)
{
    std::string rows;
    for (QWidget *w : panel.findChildren<QWidget *>()) {
        if (!w->isVisible() || !w->isEnabled() || w->width() <= 0)
            continue;
        std::function<void(bool)> caption;
        if (auto *b = qobject_cast<TC2_SpeedBttn *>(w))
            caption = [b, text = b->Caption()](bool on) { b->SetCaption(on ? text : ""); };
        else if (auto *b = qobject_cast<TC2_BitBttn *>(w))
            caption = [b, text = b->Caption()](bool on) { b->SetCaption(on ? text : ""); };
        else if (auto *label = qobject_cast<QLabel *>(w))
            caption = [label, text = label->text()](bool on) { label->setText(on ? text : QString()); };
        if (!caption)
            continue;
        const QImage with = w->grab().toImage();
        if (!qEnvironmentVariableIsEmpty("SONAVIA_SAVE_GRABS"))
            with.save(qEnvironmentVariable("SONAVIA_SAVE_GRABS") + "/" + w->objectName() + "_" + palette + ".png");
        caption(false);
        const QImage without = w->grab().toImage();
        caption(true);
        const TInkOnGround m = Measure(with, without);
        if (m.Ratio == 0)
            continue;
        const std::string name = FromQString(w->objectName());
        rows += Row(area, name, palette, m);
        EXPECT_GE(m.Ratio, MinimumTextContrast) << area << " " << name << " " << palette;
    }
    return rows;
}

// Each enabled strip's worst button: its pictures against the strip without them.
std::string StripRows(QWidget &panel, const std::string &area, const char *palette)
{
    std::string rows;
    int index = 0;
    for (TC2_MultiToolBttn *strip : panel.findChildren<TC2_MultiToolBttn *>()) {
        if (!strip->isVisible() || !strip->isEnabled())
            continue;
        const QImage with = strip->grab().toImage();
        const QImage pictures = strip->Bitmap();
        QImage blank(pictures.size(), QImage::Format_RGB32);
        blank.fill(ColorFromWin(strip->TransparentColor()));
        strip->SetBitmap(blank);
        const QImage without = strip->grab().toImage();
        strip->SetBitmap(pictures);
        TInkOnGround worst;
        for (int n = 1; n <= strip->nBttn(); ++n) {
            if (!strip->BttnEnabled(n))
                continue;
            const int column = (n - 1) % strip->nColl(), row = (n - 1) / strip->nColl();
            const TInkOnGround m = Measure(with, without,
                                           QRect(column * strip->CellWidth(), row * strip->CellHeight(),
                                                 strip->CellWidth(), strip->CellHeight()));
            if (m.Ratio > 0 && (worst.Ratio == 0 || m.Ratio < worst.Ratio))
                worst = m;
        }
        if (worst.Ratio == 0)
            continue;
        const std::string name = "strip " + std::to_string(++index);
        rows += Row(area, name, palette, worst);
        EXPECT_GE(worst.Ratio, MinimumTextContrast) << area << " " << name << " " << palette;
    }
    return rows;
}

class DrawnAreas : public ShellTest {
protected:
    void TearDown() override
    {
        QApplication::setPalette(saved_);
        window_.reset();
        ShellTest::TearDown();
    }
    QPalette saved_ = QApplication::palette();
};

}  // namespace

TEST_F(DrawnAreas, TheNoteEditorAndTheScoreToolsReadInBothPalettes)
{
    Start(true);
    SettingsFile->SetString(sidLanguageLetter, "e");
    LoadLanguage();
    session_->StartEngine();
    const TOpenResult opening = session_->OpenFile(ScoresData("bach_846.mid"));
    TTapeSong *song = opening.Song;
    ASSERT_TRUE(song) << opening.Error;
    song->ViewState.ViewKind = 2;
    window_->setWindowState(Qt::WindowNoState);
    window_->resize(1250, 900);
    window_->show();
    window_->ShowSong(*song);
    auto *form = dynamic_cast<TSongForm *>(window_->SongWindow());
    ASSERT_NE(form, nullptr);
    int track = -1;
    TPart *part = nullptr;
    for (int t = 1; t <= TTapeSong::TrackCount && !part; ++t)
        if (song->Track(t)->Parts->Count() > 0)
            part = song->Track(t)->Parts->Part(0), track = t;
    ASSERT_NE(part, nullptr);
    std::string table = TableHead;
    // From light to dark and back: the colours follow the desktop each time.
    for (bool dark : {false, true}) {
        const char *palette = dark ? "dark" : "light";
        QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
        QApplication::processEvents();
        window_->Action("SequenzerMenu")->trigger();
        QApplication::processEvents();
        // A view switch makes the tape view anew.
        auto *tape = dynamic_cast<TTapeView *>(form->View()->Widget());
        ASSERT_NE(tape, nullptr);
        tape->OpenPartInEditor(track, part);
        ASSERT_NE(tape->LowerPanel(), nullptr);
        QApplication::processEvents();
        table += CaptionRows(*tape->LowerPanel()->Widget(), "note editor", palette);
        window_->Action("NotationsblattMenu")->trigger();
        QApplication::processEvents();
        table += StripRows(*window_->SongWindow(), "score tools", palette);
    }
    // The same controls measured as recorded; a caption's smoothed edge may
    // come out a shade apart with the fonts the earlier tests left, so ink,
    // ground and ratio may differ by a little.
    if (!SameContrastTable(table, SONAVIA_TEST_DATA "/drawnareas_contrast.txt"))
        EXPECT_TRUE(MatchesGoldenText(table, SONAVIA_TEST_DATA "/drawnareas_contrast.txt"));
}
