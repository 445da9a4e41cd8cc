// The event list as a musician reads it, on songs opened through the main
// window: a key change names B major as the user names chord roots, the
// rows and the Tempo rows read in the light and the dark palette, the tool
// palette never covers the dialogs it opens, and the chord dialog has one
// Cancel and says what its byte field is.
#include "modaldriver.h"
#include "savegrabs.h"
#include "shellfixture.h"

#include "desktoppalettes.h"

#include "controls/buttons/bitbttn.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/textbttn.h"
#include "controls/controlstyle.h"
#include "document/song.h"
#include "foundation/colors.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "sequencer/eventlist/eventdlg.h"
#include "sequencer/eventlist/eventform.h"
#include "sequencer/eventlist/eventrowpaint.h"
#include "sequencer/eventlist/eventtooldlg.h"
#include "sequencer/seqsettings.h"
#include "sequencer/tapepanel.h"
#include "shell/song/tapeview.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "support/drawncontrast.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace eventlistdetails_tests {

// A song in B major (five sharps) of one track with a few notes and a tempo change.
QByteArray BMajorMidi()
{
    const auto track = [](const QByteArray &events) {
        QByteArray chunk("MTrk");
        const auto size = uint32_t(events.size());
        for (int shift : {24, 16, 8, 0})
            chunk.append(char((size >> shift) & 0xFF));
        return chunk + events;
    };
    QByteArray head("MThd\0\0\0\x06\0\x01\0\x02\0\x60", 14);
    // Tempo 120, 4/4 in C major; at bar 2 B major and a second tempo.
    const QByteArray global("\0\xFF\x51\x03\x07\xA1\x20"
                            "\0\xFF\x58\x04\x04\x02\x18\x08"
                            "\x83\x00\xFF\x59\x02\x05\x00"
                            "\0\xFF\x51\x03\x09\x27\xC0"
                            "\0\xFF\x2F\0",
                            33);
    QByteArray notes;
    for (int i = 0; i < 8; ++i) {
        const char key = char(71 + (i % 4) * 2);
        notes.append(QByteArray("\0\x90", 2) + key + QByteArray("\x50", 1));
        notes.append(QByteArray("\x60\x80", 2) + key + QByteArray("\x40", 1));
    }
    notes.append(QByteArray("\0\xFF\x2F\0", 4));
    return head + track(global) + track(notes);
}

// The contrast that the given fraction of a text's pixels reach or pass
// (0.25: a quarter of them), each against the same pixel without it.
double LetterContrast(const QImage &withText, const QImage &without, double fraction)
{
    std::vector<double> ratios;
    for (int y = 0; y < withText.height(); ++y)
        for (int x = 0; x < withText.width(); ++x)
            if (withText.pixel(x, y) != without.pixel(x, y))
                ratios.push_back(ContrastRatio(WinFromColor(QColor(withText.pixel(x, y))),
                                               WinFromColor(QColor(without.pixel(x, y)))));
    if (ratios.empty())
        return 0;
    std::sort(ratios.begin(), ratios.end());
    return ratios[std::min(ratios.size() - 1, size_t(double(ratios.size()) * (1 - fraction)))];
}

class EventListDetails : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Start();
        SetSeqIntSetting(sidSongViewKind, 2);
        const QString path = Home("bmajor.mid");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(BMajorMidi());
        file.close();
        {
            TModalDriver driver({ImportMidi()});
            ASSERT_TRUE(window_->OpenFile(FromQString(path)));
        }
        ASSERT_EQ(session_->Songs().Count(), 1);
        song_ = session_->Songs().Song(0);
        window_->resize(1250, 900);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        view_ = window_->findChild<TTapeView *>();
        ASSERT_TRUE(view_);
        for (int t = 1; t <= TTapeSong::TrackCount && !part_; ++t)
            if (!song_->Track(t)->IsUnused() && song_->Track(t)->Parts->Count() > 0 &&
                song_->Track(t)->Parts->Part(0)->Notes->Count() > 0) {
                track_ = t;
                part_ = song_->Track(t)->Parts->Part(0);
            }
        ASSERT_TRUE(part_);
        song_->SelectedParts.ClearItems();
        song_->SelectedParts.Add(std::make_unique<TSelListObject>(track_, part_));
        part_->Selected = true;
        TC2_BitBttn *button = view_->Arrangement().OpenEventBtn;
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, 4));
        ASSERT_TRUE(view_->EventList());
        form_ = dynamic_cast<TEventForm *>(view_->EventList()->Widget());
        ASSERT_TRUE(form_);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_->ListBox()));
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        QApplication::setPalette(LightDesktopPalette());
        if (SettingsFile)
            SettingsFile->SetBoolean(sidChordRootH, true);
        ShellTest::TearDown();
    }
    int FirstRow(const std::function<bool(const TEditObj &)> &is) const
    {
        for (size_t i = 0; i < form_->Rows().size(); ++i)
            if (is(form_->Rows()[i]))
                return int(i);
        return -1;
    }
    // The palette, opened with the list's button.
    TEventToolDlg &OpenPalette()
    {
        QTest::mouseClick(form_->InsertButton(), Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_NE(TEventToolDlg::Open, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(TEventToolDlg::Open));
        return *TEventToolDlg::Open;
    }

    TTapeSong *song_ = nullptr;
    TTapeView *view_ = nullptr;
    TEventForm *form_ = nullptr;
    TPart *part_ = nullptr;
    int track_ = 0;
};

TEST_F(EventListDetails, AKeyChangeNamesBMajorAsTheUserNamesChordRoots)
{
    const int row = FirstRow([](const TEditObj &r) { return r.Kind == erKey; });
    ASSERT_GE(row, 0);
    const TEditObj &key = form_->Rows()[size_t(row)];
    const std::string label = TranslateE(6080) + " ";
    for (const auto &[noteH, name] : {std::pair{false, "B"}, std::pair{true, "H"}}) {
        SettingsFile->SetBoolean(sidChordRootH, noteH);
        form_->ListBox()->viewport()->repaint();
        EXPECT_EQ(form_->Painter().Look(*song_, key, nullptr).Label, label + name) << "note H " << noteH;
    }
}

// Every row the list shows, Tempo rows among them, reads on its ground in
// both palettes, measured from the drawn pixels: each row drawn, and drawn
// again without its texts.
TEST_F(EventListDetails, EveryRowAndTheTempoRowsReadInTheLightAndTheDarkPalette)
{
    QListView &list = *form_->ListBox();
    list.clearSelection();
    int tempoRows = 0;
    for (bool dark : {false, true}) {
        QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
        QApplication::processEvents();
        SaveGrabs(*form_, QStringLiteral("eventlist_bmajor_%1").arg(dark ? "dark" : "light"));
        for (int row = 0; row < int(form_->Rows().size()); ++row) {
            const QModelIndex index = list.model()->index(row, 0);
            const QRect rect = list.visualRect(index);
            if (!list.viewport()->rect().contains(rect))
                continue;
            const TEditObj &event = form_->Rows()[size_t(row)];
            tempoRows += !dark && event.IsTempo();
            const QImage drawn = list.viewport()->grab(rect).toImage();
            // The same ground without a single letter: the row's own first pixel column.
            QImage ground = drawn.copy();
            for (int y = 0; y < ground.height(); ++y)
                for (int x = 0; x < ground.width(); ++x)
                    ground.setPixel(x, y, drawn.pixel(1, y));
            // The strongest pixel of the letters, and the strongest quarter of
            // them: small letters drawn thin on a saturated ground show mostly
            // their blend with it.
            const drawncontrast::TInkOnGround strongest = drawncontrast::Measure(drawn, ground);
            const double bulk = LetterContrast(drawn, ground, 0.25);
            const std::string what = std::string(dark ? "dark" : "light") + ", row " + std::to_string(row) + " \"" +
                                     form_->Painter().Look(*song_, event, nullptr).Label + "\"";
            EXPECT_GE(strongest.Ratio, MinimumTextContrast) << what;
            EXPECT_GE(bulk, MinimumTextContrast) << what << ": " << strongest.Ink.name().toStdString() << " on "
                                                 << strongest.Ground.name().toStdString();
        }
    }
    EXPECT_GE(tempoRows, 2) << "the song's tempo rows were looked at";
}

// The tool palette is a tool window of the list's window, never above the
// dialogs it opens, and a dialog it opens stands beside it, not over it.
TEST_F(EventListDetails, ThePaletteNeverCoversTheTempoAndChordDialogsItOpens)
{
    TEventToolDlg &palette = OpenPalette();
    // At the screen's right edge, with room for a dialog beside it.
    const QRect screen = palette.screen()->availableGeometry();
    palette.move(screen.right() - palette.frameGeometry().width() + 1, screen.top());
    EXPECT_FALSE(palette.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(palette.windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(palette.parentWidget() ? palette.parentWidget()->window() : nullptr, window_.get());
    for (int code : {11, 9}) {
        SCOPED_TRACE(code == 11 ? "tempo" : "chord");
        bool met = false;
        TModalDriver driver({[&](QWidget &dialog) {
            met = true;
            EXPECT_TRUE(qobject_cast<TEventDlg *>(&dialog));
            const QRect shown = dialog.frameGeometry(), kept = palette.frameGeometry();
            EXPECT_FALSE(shown.intersects(kept)) << "dialog at " << shown.x() << "," << shown.y() << " "
                                                 << shown.width() << "x" << shown.height() << ", palette at "
                                                 << kept.x() << "," << kept.y() << " " << kept.width() << "x"
                                                 << kept.height();
            SaveGrabs(dialog, code == 11 ? QStringLiteral("eventdlg_tempo") : QStringLiteral("eventdlg_chord"));
            static_cast<QDialog &>(dialog).reject();
        }});
        QTest::mouseClick(palette.Button(code), Qt::LeftButton, {}, QPoint(8, 8));
        EXPECT_TRUE(QTest::qWaitFor([&] { return driver.Done(); }, 3000));
        EXPECT_TRUE(met);
    }
}

// The chord page: one Cancel (the dialog's own), a button that removes the
// grip saying so, and the field of the text's bytes named and explained,
// for readers too.
TEST_F(EventListDetails, TheChordDialogHasOneCancelAndNamesItsByteField)
{
    TEventToolDlg &palette = OpenPalette();
    bool met = false;
    TModalDriver driver({[&](QWidget &widget) {
        met = true;
        auto &dialog = dynamic_cast<TEventDlg &>(widget);
        const std::string cancel = TranslateE(7101);
        int cancels = 0;
        for (const TC2_TextBttn *button : dialog.findChildren<TC2_TextBttn *>())
            cancels += button->isVisibleTo(&dialog) && button->Caption() == cancel;
        EXPECT_EQ(cancels, 1);
        EXPECT_TRUE(dialog.ChordDeleteButton->isVisibleTo(&dialog));
        EXPECT_EQ(dialog.ChordDeleteButton->Caption(), "Remove grip");
        EXPECT_FALSE(dialog.ChordDeleteButton->isEnabled()) << "a new chord has no grip to remove";
        EXPECT_EQ(dialog.ChordChangeButton->Caption(), "Choose grip...");
        ASSERT_TRUE(dialog.HexLabel->isVisibleTo(&dialog));
        EXPECT_EQ(dialog.HexLabel->text().toStdString(), "Bytes (hex):");
        EXPECT_EQ(dialog.HexLabel->buddy(), dialog.HexMemo);
        EXPECT_FALSE(dialog.HexMemo->toolTip().isEmpty());
        // The label stands left of its field, on its line.
        EXPECT_LE(dialog.HexLabel->geometry().right(), dialog.HexMemo->geometry().left());
        EXPECT_LT(std::abs(dialog.HexLabel->geometry().center().y() - dialog.HexMemo->geometry().center().y()), 6);
        QAccessibleInterface *field = QAccessible::queryAccessibleInterface(dialog.HexMemo);
        ASSERT_NE(field, nullptr);
        EXPECT_NE(field->text(QAccessible::Name).indexOf(QStringLiteral("Bytes")), -1)
            << field->text(QAccessible::Name).toStdString();
        SaveGrabs(dialog, QStringLiteral("eventdlg_chordpage"));
        dialog.reject();
    }});
    QTest::mouseClick(palette.Button(9), Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_TRUE(QTest::qWaitFor([&] { return driver.Done(); }, 3000));
    EXPECT_TRUE(met);
}

}  // namespace eventlistdetails_tests
