// The meta-event library dialog at the form font and at twice it: no
// control of a group covers another (a value field over the captions of the
// type buttons above it hid their descenders).
#include "dialogs/midisetup/metaeventdlg.h"

#include "controls/panels/groupbox.h"
#include "song/instruments/metalib.h"
#include "englishforms.h"

#include <QGroupBox>

namespace {

class MetaEventGroups : public EnglishFormTest {};

TEST_F(MetaEventGroups, NoControlOfAGroupCoversAnother)
{
    for (const int points : {8, 16}) {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSize(points);
        QApplication::setFont(font);
        TMetaLibrary library{std::string()};
        TMetaEventDlg dialog(library);
        for (QWidget *group : {static_cast<QWidget *>(dialog.GroupBox11), static_cast<QWidget *>(dialog.GroupBox12),
                               static_cast<QWidget *>(dialog.GroupBox13), static_cast<QWidget *>(dialog.GroupBox14)}) {
            const QList<QWidget *> controls = group->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
            for (qsizetype i = 0; i < controls.size(); ++i)
                for (qsizetype k = i + 1; k < controls.size(); ++k) {
                    const QWidget *a = controls[i], *b = controls[k];
                    if (a->isHidden() || b->isHidden())
                        continue;
                    EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                        << points << " pt: " << a->objectName().toStdString() << " covers "
                        << b->objectName().toStdString();
                }
        }
    }
}

} // namespace
