#pragma once
// The working copies the options dialog edits and the contract of its own
// pages. Pages read and write only these copies; OK hands them back to the
// program's objects in place, Cancel drops them. GUI thread only.
#include <QWidget>

#include <memory>

class TConfigFile;
class THelpLineLibrary;
class THotKeys;
class TNotenMapList;

struct TOptionsWork {
    TOptionsWork();
    ~TOptionsWork();
    TOptionsWork(const TOptionsWork &) = delete;
    TOptionsWork &operator=(const TOptionsWork &) = delete;

    std::unique_ptr<TConfigFile> Store;               // copy of the program's settings store
    std::unique_ptr<THotKeys> Keys;                   // copy of the hot keys
    std::unique_ptr<TNotenMapList> NoteMaps;          // copy of the drum note maps
    std::unique_ptr<THelpLineLibrary> HelpLines;      // copy of the help-line library
    bool NoteMapsChanged = false;
    bool HelpLinesChanged = false;
    bool KeysChanged = false;
};

class TOptionsPage : public QWidget {
    Q_OBJECT
public:
    TOptionsPage(QWidget *parent, TOptionsWork &work) : QWidget(parent), Work(work) {}

    // Texts and lists, once, when the page is first shown.
    virtual void InitPage() = 0;
    // After a language switch: the captions in the new language.
    virtual void Retranslate() {}
    // Shown: the working copies into the controls; left or OK: the controls back.
    virtual void LoadFromWork() {}
    virtual void SaveToWork() {}
    // False with a message shown when a field holds a value OK must refuse;
    // the dialog then shows this page and stays open.
    virtual bool CanLeave() { return true; }

protected:
    TOptionsWork &Work;
};
