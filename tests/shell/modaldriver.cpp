/*
 * Gets a test past dialogs that hold it up in their own event loop. A timer keeps firing inside
 * that loop, looks up the active modal widget and hands it to the next queued step, which fills
 * in, accepts or rejects it. The steps are closures independent of the driver, so a test lists
 * them in the order its dialogs will open.
 */
#include "modaldriver.h"

#include "shell/dialogs/songwizarddlg.h"

#include "controls/buttons/bitbttn.h"
#include "controls/dialogs/messagedlg.h"
#include "dialogs/songdialogs/loadsmfdlg.h"
#include "foundation/codepage.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

TModalDriver::TModalDriver(std::vector<TStep> steps) : steps_(std::move(steps)), timer_(new QTimer)
{
    QObject::connect(timer_, &QTimer::timeout, [this] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == last_ || qobject_cast<TWOXMessageDlg *>(modal) || !modal->isVisible() ||
            next_ >= steps_.size())
            return;
        // Set before the step runs, because a step may process events and let the timer fire again
        // on the same dialog. A QPointer turns null once its dialog is destroyed, so a later
        // dialog at the same address still counts as new.
        last_ = modal;
        met_.push_back(modal->metaObject()->className());
        // The index moves on before the call, so a dialog opened from inside a step gets the
        // following step.
        steps_[next_++](*modal);
    });
    timer_->start(5);
}

TModalDriver::~TModalDriver()
{
    delete timer_;
}

TModalDriver::TStep ChooseFile(const std::string &path)
{
    return [path](QWidget &dialog) {
        auto *files = qobject_cast<QFileDialog *>(&dialog);
        auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!files || !edit) {
            static_cast<QDialog &>(dialog).reject();
            return;
        }
        // As a user does: the filter of the file's kind, then the file.
        const QString suffix = "*." + QFileInfo(ToQString(path)).suffix().toLower();
        for (const QString &filter : files->nameFilters())
            if (filter.contains(suffix))
                files->selectNameFilter(filter);
        files->setDirectory(QFileInfo(ToQString(path)).path());
        edit->clear();
        // Characters beyond Latin-1 as a keyboard of their script sends them.
        for (const QChar c : QFileInfo(ToQString(path)).fileName()) {
            // The split is at ASCII: "a" goes through keyClick, while "é" (0xE9) is sent as key
            // 0xC9, its capital, with "é" as the text.
            if (c.unicode() < 0x80) {
                QTest::keyClick(edit, char(c.unicode()));
                continue;
            }
            const auto key = Qt::Key(c.toUpper().unicode());
            QTest::sendKeyEvent(QTest::Press, edit, key, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, edit, key, QString(c), Qt::NoModifier);
        }
        if (edit->completer() && edit->completer()->popup())
            edit->completer()->popup()->hide();
        QTest::keyClick(edit, Qt::Key_Return);
    };
}

TModalDriver::TStep ImportMidi()
{
    return [](QWidget &dialog) {
        auto *import = qobject_cast<TLoadSMFDlg *>(&dialog);
        if (!import) {
            static_cast<QDialog &>(dialog).reject();
            return;
        }
        // A file read with messages keeps the dialog open until OK is pressed again.
        for (int i = 0; i < 2 && import->isVisible(); ++i)
            QTest::mouseClick(import->StartReadBtn, Qt::LeftButton);
    };
}

TModalDriver::TStep CancelDialog()
{
    return [](QWidget &dialog) { static_cast<QDialog &>(dialog).reject(); };
}

TModalDriver::TStep FinishWizard()
{
    return [](QWidget &dialog) {
        auto &wizard = dynamic_cast<TSongWizardDlg &>(dialog);
        // Starting from page 1 this clicks three times, the last click being the one on page 3.
        for (int page = wizard.Page(); page <= 3; ++page)
            wizard.NextBtnClick();
    };
}
