#pragma once
// A song opened through the program's open path and shown as a score in the
// song window, with the score options run on it as the score editor runs
// them, the dialog driven by a step as a user drives it.
#include "modaldriver.h"
#include "shellfixture.h"

#include "document/song.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "settings/scoreoptionsdlg.h"
#include "shell/song/songform.h"
#include "shell/song/songscoreview.h"
#include "song/document/undostore.h"

#include <QTest>

#include <functional>
#include <string>

class ScoreOptionsTest : public ShellTest {
protected:
    void Open(const char *file)
    {
        Start(true);
        const TOpenResult opening = session_->OpenFile(ScoresData(file));
        song = opening.Song;
        ASSERT_TRUE(song) << opening.Error;
        song->ViewState.ViewKind = 3;
        window_->show();
        window_->ShowSong(*song);
        form = dynamic_cast<TSongForm *>(window_->SongWindow());
        ASSERT_NE(form, nullptr);
        form->SwitchView(3, true);
        ASSERT_NE(ScoreFormOf(form->View()), nullptr);
    }
    void TearDown() override
    {
        window_.reset();
        ShellTest::TearDown();
    }
    TScoreForm &Score() { return *ScoreFormOf(form->View()); }
    std::string Bytes() { return SongTextBytes(*song); }
    int Steps() const { return song->UndoStore.UndoList().Count(); }
    // The dialog of a command run with the act; a dialog the act leaves open is cancelled.
    static TModalDriver::TStep Drive(std::function<void(TScoreOptionsDlg &)> act)
    {
        return [act](QWidget &widget) {
            auto *dialog = qobject_cast<TScoreOptionsDlg *>(&widget);
            if (!dialog) {
                ADD_FAILURE() << "not the score options: " << widget.metaObject()->className();
                static_cast<QDialog &>(widget).reject();
                return;
            }
            act(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        };
    }
    // The shown arrangement's options from the page, as the score editor opens them.
    void Options(int page, std::function<void(TScoreOptionsDlg &)> act)
    {
        TModalDriver driver({Drive(std::move(act))});
        Score().EditorForm()->ShowScoreOptions(page, -1);
        EXPECT_TRUE(driver.Done()) << "the score options did not open";
    }

    TTapeSong *song = nullptr;
    TSongForm *form = nullptr;
};
