#pragma once
// The main window's tempo: the tempo panel dragged with the mouse (two
// pixels to the right raise the tempo by one) and the tempo window beside
// the tempo button. A tempo set goes into the shown song as one edit at the
// play position.
#include <QPointer>

#include <cstdint>

class TTempoDlg;
class TVanto;

class TMainTempo {
public:
    explicit TMainTempo(TVanto &window);

    void PanelMouseDown(int x, int y);
    void PanelMouseMove(int x, int y, bool leftButton);
    void PanelMouseUp();
    // The tempo window beside the tempo button, made on first use.
    void OpenWindow();
    TTempoDlg *Window() const;
    // The tempo shown (set: also set in the song at the play position).
    void Show(int32_t tempo, bool set);
    // The panel shows the next tempo it is given, also an equal one.
    void ForgetShown() { shown_ = -1; }

private:
    TVanto &window_;
    int32_t shown_ = -1;
    int startX_ = -1, startY_ = -1;
    int32_t start_ = 120;
    QPointer<TTempoDlg> dialog_;
};
