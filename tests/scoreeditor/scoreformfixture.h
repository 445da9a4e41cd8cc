#pragma once
// The score view form on a real song for the tests of its keys and menus:
// a host standing for the song window that records what the form asks of
// it, notes each edit committed on the song ("push") and, as the engine does, has
// the position of every locate at once.
#include "editorfixture.h"

#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/forms/scoreformservices.h"
#include "song/document/undostore.h"

#include <string>
#include <vector>

namespace editortest {

class TFormWindowHost : public TScoreFormHost {
public:
    explicit TFormWindowHost(TTapeSong &song)
        : heard_(song.Changes.Subscribe([this](const TSongChange &change) {
              if (change.Cause == TSongChangeCause::Edit)
                  Calls.push_back("push");
          }))
    {
    }
    bool IsPlaying() const override { return false; }
    int32_t StartTick() const override { return Start; }
    void SetStartPosition(int32_t tick) override { Start = tick; }
    int32_t PlayPosition() const override { return Position; }
    void Locate(int32_t tick) override
    {
        Position = tick;
        Calls.push_back("locate " + std::to_string(tick));
    }
    void GotoPosition(int32_t tick) override
    {
        Calls.push_back("goto " + std::to_string(tick));
        TScoreFormHost::GotoPosition(tick);
    }
    void UpdateEditMenus() override {}
    void SetStepRecording(int mode) override { Calls.push_back("step " + std::to_string(mode)); }
    void UndoLastStep() override {}
    void BarCommand(int command) override { Calls.push_back("bars " + std::to_string(command)); }
    void EditorModeChanged(int) override {}
    void UpdateLayoutMenus(int, bool) override {}
    void FocusMainPanel() override {}
    void OpenArrangeMenu(QPoint) override { Calls.push_back("arrangement menu"); }

    std::vector<std::string> Calls;
    int32_t Position = 0;
    int32_t Start = 0;

private:
    TSongChangeSubscription heard_;
};

// A shown score view form (view mode 4) with the song attached.
struct TShownScoreForm {
    explicit TShownScoreForm(TTapeSong &song, bool workingScore = false)
        : fonts((UseMusicFonts(), true)), host(song), form(nullptr, &host, 4)
    {
        form.resize(1000, 700);
        form.show();
        form.SetSong(&song, true, workingScore);
    }
    TScoreEditorForm &Form() { return *form.EditorForm(); }
    TScoreEditor &Editor() { return *form.EditorForm()->PageEditor(); }
    bool fonts;
    TFormWindowHost host;
    TScoreForm form;
};

}  // namespace editortest
