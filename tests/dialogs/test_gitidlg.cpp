// The chord-grip picker on the shipped guitar and ukulele libraries, a
// missing file and a library path left empty: the caption, the root and
// chord-type rows, the grips of a cell, the results, the library choice kept
// in the settings, and the grid cells as recordings.
#include "dialogs/pickers/gitidlg.h"

#include "desktoppalettes.h"
#include "foundation/codepage.h"
#include "foundation/filetypes.h"
#include "foundation/stream.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "platform/canvas/recordingcanvas.h"
#include "support/golden.h"

#include <QComboBox>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>

namespace {

// Opens the chord-grip picker on shipped, generated and absent library files and checks what it
// shows, returns and stores. The fixture swaps the process-wide SettingsFile and LanguageFile for
// stores of its own before each test and moves the old ones back afterwards. A test writes the
// library paths and the stored choice first and builds the dialog after that, since the dialog is
// expected to open on them. It then picks a root row and a type row, which together name one cell
// of the grid, and reads the selected grip through the dialog's getters.
const std::string GripProgramFolder = std::string(SONAVIA_PROGRAM_DIR) + "/";
const std::string ShippedGrips = std::string(SONAVIA_SHIPPED_DATA) + "/";

// TearDown runs before the members are destroyed, so the test's settings store is gone by the time
// dir_ removes the folder that store points into.
class GitiDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Moving keeps the previous store alive in the fixture; the global is empty until it gets
        // its new store below, so nothing may read a setting or a text in between.
        savedSettings_ = std::move(SettingsFile);
        savedLanguage_ = std::move(LanguageFile);
        SettingsFile = std::make_unique<TConfigFile>(dir_.path().toStdString() + "/settings.cfd", SettingsFileVersion);
        LanguageFile = std::make_unique<TConfigFile>(GripProgramFolder + "s_vanto_gb.cfd", LanguageFileVersion);
        LanguageFile->Load();
        SetPaths(ShippedGrips + "GitLib.glb", ShippedGrips + "Ukulele.glb");
    }
    void TearDown() override
    {
        SettingsFile = std::move(savedSettings_);
        LanguageFile = std::move(savedLanguage_);
    }
    // Writes into whichever store SettingsFile holds now, so it must run after the swap in SetUp
    // and before the dialog is built. An empty path means there is no library of that kind.
    static void SetPaths(const std::string &guitar, const std::string &ukulele)
    {
        SettingsFile->SetString(sidGripLibraryFile, guitar);
        SettingsFile->SetString(sidUkuleleGripLibrary, ukulele);
    }
    // Names a file in the test's own folder that no test writes, so opening it has to fail.
    std::string Missing() const { return dir_.path().toStdString() + "/none.glb"; }
    static QStringList Rows(const QListWidget *list)
    {
        QStringList rows;
        for (int i = 0; i < list->count(); ++i)
            rows << list->item(i)->text();
        return rows;
    }
    // Both rows count from 0. Choose(dialog, 9, 10) takes A, the tenth root, and Minor 7, the
    // eleventh type, which is why that cell's first grip is named "Am7".
    static void Choose(TGitiDlg &dialog, int root, int type)
    {
        dialog.TonartBox->setCurrentRow(root);
        dialog.FamilienBox->setCurrentRow(type);
    }

    // A library of one grip, for C major: every other cell is empty.
    std::string OneGripLibrary() const
    {
        TGitiObject grip;
        grip.Name = "C solo";
        grip.Grip[0] = 2;
        grip.Grip[1] = 1;
        grip.Grip[2] = gmDot;
        TMemoryStream stream;
        {
            // The inner block ends the writer's life before the stream's bytes are read, and the
            // Flush at its end hands over whatever the writer still holds.
            ValueWriter writer(stream, TFileFormat::Of(3));
            // Format 3 is named for the writer and again in the header; keep the two equal, so
            // that the values are read back the way they were written. The count of 1 below must
            // likewise match the number of records that follow.
            TFileHeader(uint8_t(ftGuitarLibrary), 3).WriteTo(writer);
            writer.WriteWord(0);
            TWoxList::WriteHeaderCount(writer, 1);
            WriteGripRecord(writer, grip);
            writer.Flush();
        }
        const std::string path = dir_.path().toStdString() + "/one.glb";
        const std::vector<uint8_t> bytes = stream.Bytes();
        // The unnamed stream is destroyed at the end of this statement, which closes the file, so
        // the library is complete on disk before its path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    QTemporaryDir dir_;

private:
    std::unique_ptr<TConfigFile> savedSettings_, savedLanguage_;
};

} // namespace

TEST_F(GitiDlgTest, TheGuitarLibraryFillsTheGridOfTheChosenCell)
{
    TGitiDlg dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Chord grips:  ");
    EXPECT_TRUE(dialog.GripsLoaded());
    EXPECT_EQ(Rows(dialog.TonartBox).join("|"), "C|C#/Db|D|D#/Eb|E|F|F#/Gb|G|G#/Ab|A|A#/Bb|B/H");
    EXPECT_EQ(Rows(dialog.FamilienBox).join("|"),
              "Major 3|Major 4|Major 7|Major 7 extended|Maj7|Sus4|Power chords|Major over bass|Minor 3|Minor 4|"
              "Minor 7|Diminished|Minor over bass");
    // Seven grips share this cell and their names repeat, so the row and not the name tells which
    // grip is selected.
    EXPECT_EQ(Rows(dialog.AkkordBox).join("|"), "C|C|C|C|C|Caug|Caug");
    EXPECT_EQ(dialog.AkkordBox->currentRow(), 0);
    // Keys move through the grid; a root or type click starts again at row 0.
    dialog.AkkordBox->setFocus();
    QTest::keyClick(dialog.AkkordBox, Qt::Key_Right);
    QTest::keyClick(dialog.AkkordBox, Qt::Key_Right);
    EXPECT_EQ(dialog.AkkordBox->currentRow(), 2);
    const TGitiObject *grip = dialog.SelectedGrip();
    ASSERT_NE(grip, nullptr);
    EXPECT_EQ(dialog.GetGripName(), grip->Name);
    const std::string code = dialog.GetGripCode();
    // The next lines read bytes 0 and 1, and substr(2) throws on a shorter string, so a short code
    // has to end the test here.
    ASSERT_GE(code.size(), 2u);
    // Plain char may be signed; without the cast a value above 127 would compare as a negative
    // number.
    EXPECT_EQ(uint8_t(code[0]), grip->FrameKind);
    EXPECT_EQ(uint8_t(code[1]), grip->Fret);
    EXPECT_EQ(code.substr(2), grip->Entries());
    Choose(dialog, 9, 10);
    EXPECT_EQ(dialog.AkkordBox->currentRow(), 0);
    EXPECT_EQ(dialog.GetGripName(), "Am7");
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(GitiDlgTest, AMissingLibraryOffersNoGrips)
{
    SetPaths(Missing(), "");
    TGitiDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Chord grips: no grip library found");
    EXPECT_FALSE(dialog.GripsLoaded());
    // Rows 0 and 7 are Major 3 and Major over bass, here under the root E. The rows can still be
    // chosen without a library, and the getters must answer with empty strings.
    for (int type : {0, 7}) {
        Choose(dialog, 4, type);
        EXPECT_EQ(dialog.AkkordBox->count(), 0);
        EXPECT_EQ(dialog.GetGripName(), "");
        EXPECT_EQ(dialog.GetGripCode(), "");
    }
}

TEST_F(GitiDlgTest, AFailedLoadAfterAGoodOneLeavesNoGrips)
{
    SetPaths(ShippedGrips + "GitLib.glb", Missing());
    TGitiDlg dialog;
    // Shows that the grid was filled before the switch; otherwise the empty grid checked below
    // would prove nothing about clearing the first library's grips.
    ASSERT_TRUE(dialog.GripsLoaded());
    dialog.ActLibComboBox->setCurrentIndex(1);
    EXPECT_FALSE(dialog.GripsLoaded());
    EXPECT_EQ(dialog.AkkordBox->count(), 0);
    EXPECT_EQ(dialog.GetGripCode(), "");
}

TEST_F(GitiDlgTest, TheComboOffersTheSetPathsAndStoresTheRowsKind)
{
    struct Case {
        std::string ukulele;
        int stored;              // the choice in the settings before
        QStringList rows;
        int shownRow;
        std::string firstGrip;   // of C major
    };
    // The expected codes are read from the same files with LoadGripLibrary instead of being
    // written out, so they follow a change to the shipped libraries. The cell for C, Major 3 must
    // hold a grip in both, as front() is called on it.
    const std::string guitar = ShippedGrips + "GitLib.glb", ukulele = ShippedGrips + "Ukulele.glb";
    TGripGrid ukuleleGrips, guitarGrips;
    LoadGripLibrary(ukulele, ukuleleGrips);
    LoadGripLibrary(guitar, guitarGrips);
    const std::string ukuleleC = ukuleleGrips.Cell(0, 0).front()->GripCode();
    const std::string guitarC = guitarGrips.Cell(0, 0).front()->GripCode();
    // With both paths set, the stored choice 1 opens the ukulele in row 1. A stored 7 matches no
    // library and falls back to the guitar in row 0. A stored 1 with no ukulele path falls back to
    // row 0 as well, because the ukulele has no row then.
    for (const Case &c : {Case{ukulele, 1, {QString::fromStdString(guitar), QString::fromStdString(ukulele)}, 1,
                               ukuleleC},
                          Case{ukulele, 7, {QString::fromStdString(guitar), QString::fromStdString(ukulele)}, 0,
                               guitarC},
                          Case{"", 1, {QString::fromStdString(guitar)}, 0, guitarC}}) {
        SetPaths(guitar, c.ukulele);
        SettingsFile->SetInteger(sidGripLibraryChoice, c.stored);
        TGitiDlg dialog;
        QStringList rows;
        for (int i = 0; i < dialog.ActLibComboBox->count(); ++i)
            rows << dialog.ActLibComboBox->itemText(i);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(dialog.ActLibComboBox->currentIndex(), c.shownRow);
        EXPECT_EQ(dialog.GetGripCode(), c.firstGrip);
    }
    // With the guitar row alone, choosing it stores the guitar, not its row index.
    SetPaths(guitar, "");
    // Starts from 1, so the 0 expected below can only come from the call to the handler.
    SettingsFile->SetInteger(sidGripLibraryChoice, 1);
    TGitiDlg alone;
    // The handler is called directly because row 0 is already current, and QComboBox sends no
    // signal when the index stays the same.
    alone.ActLibComboBoxChange(0);
    EXPECT_EQ(SettingsFile->GetInteger(sidGripLibraryChoice, -1), 0);
    // Choosing the ukulele row is remembered at once, even when the dialog is cancelled.
    SetPaths(guitar, ukulele);
    // The choice stored just above is 0, so this dialog opens on the guitar and going to row 1 is
    // a real change.
    TGitiDlg both;
    // Leaves row 0 first, so that the return to it after the library change can be seen.
    both.AkkordBox->setCurrentRow(1);
    both.ActLibComboBox->setCurrentIndex(1);
    EXPECT_EQ(SettingsFile->GetInteger(sidGripLibraryChoice, -1), 1);
    EXPECT_EQ(both.AkkordBox->currentRow(), 0);
    EXPECT_EQ(both.GetGripCode(), ukuleleC);
    QTest::keyClick(&both, Qt::Key_Escape);
    EXPECT_EQ(both.result(), QDialog::Rejected);
    EXPECT_EQ(SettingsFile->GetInteger(sidGripLibraryChoice, -1), 1);
}

TEST_F(GitiDlgTest, AnEmptyCellSelectsNoGrip)
{
    SetPaths(OneGripLibrary(), "");
    TGitiDlg dialog;
    EXPECT_EQ(dialog.GetGripName(), "C solo");
    // Type row 1 under C is a cell the generated library leaves empty. SelectedGrip is null there,
    // and the name and code getters have to cope with that.
    Choose(dialog, 0, 1);
    EXPECT_EQ(dialog.AkkordBox->count(), 0);
    EXPECT_EQ(dialog.SelectedGrip(), nullptr);
    EXPECT_EQ(dialog.GetGripName(), "");
    EXPECT_EQ(dialog.GetGripCode(), "");
}

TEST_F(GitiDlgTest, GridCellsAsRecorded)
{
    TGitiDlg dialog;
    Choose(dialog, 9, 8);   // A minor
    TRecording_Canvas canvas;
    const int width = dialog.AkkordBox->gridSize().width();
    // Runs one index past the last grip, so the recording also holds what is painted for a cell
    // without a grip.
    for (int i = 0; i < dialog.AkkordBox->count() + 1; ++i) {
        canvas.Note("cell " + std::to_string(i));
        dialog.PaintGripCell(canvas, i, TRect{0, 0, width, TGitiDlg::GripRowHeight}, i == 1);
    }
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/grip_cells.txt"));
}

// With SONAVIA_SAVE_GRABS set: the dialog in the light and the dark palette
// at ratios 1 and 2, to look at.
TEST_F(GitiDlgTest, PicturesToLookAt)
{
    if (!qEnvironmentVariableIsSet("SONAVIA_SAVE_GRABS"))
        return;
    const QPalette saved = QApplication::palette();
    for (const bool dark : {false, true}) {
        // Set before the dialog is built, so that the dialog starts out with the palette it is
        // pictured in.
        QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
        TGitiDlg dialog;
        Choose(dialog, 9, 8);
        dialog.show();
        for (int ratio : {1, 2}) {
            // The image has ratio times the pixels each way but keeps the dialog's logical size: a
            // dialog of 300 by 200 at ratio 2 gets 600 by 400 pixels and is still painted as 300
            // by 200.
            QImage image(dialog.size() * ratio, QImage::Format_ARGB32);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            dialog.render(&painter);
            // The painter has to let go of the image before the image is saved.
            painter.end();
            image.save(qEnvironmentVariable("SONAVIA_SAVE_GRABS") + "/grip_picker_" + (dark ? "dark" : "light") +
                       "_x" + QString::number(ratio) + ".png");
        }
    }
    QApplication::setPalette(saved);
}
