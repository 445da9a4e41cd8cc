#pragma once
// The contract of a page of the score options: it fills itself once, loads
// from and stores to the working data it is handed, and shows a reduced form
// for the tape view's one-line score panel.
#include <QWidget>

#include <string>

class QGroupBox;
class QLineEdit;
class TScoreOptionsWork;

class TScoreOptionPage : public QWidget {
    Q_OBJECT
public:
    TScoreOptionPage(QWidget *parent, TScoreOptionsWork &work) : QWidget(parent), Work(work) {}

    // Texts and lists, once, when the dialog is shown.
    virtual void InitPage() = 0;
    // Shown: the working data into the controls; left: the controls back.
    virtual void LoadFromSection() {}
    virtual void SaveToSection() {}
    virtual void RestrictForTapePanel() {}

protected:
    TScoreOptionsWork &Work;
};

// A translated text for a control.
QString OptionText(int id);
// OptionText followed by a suffix (":" or "...").
QString OptionText(int id, const char *suffix);
// Hides every control inside the group box; the box stays.
void HideAllControls(QGroupBox &box);
// Keeps the edit's text a whole number within the bounds (ClampNumberText),
// the caret where it was; the value.
int ClampEditNumber(QLineEdit &edit, int minimum, int maximum);
