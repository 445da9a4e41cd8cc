// The font field of the font dialogs shows the face a setting names: an
// installed face as its entry, a face that is not installed by its name as
// it is, never an empty field.
#include "controls/edits/fontcombobox.h"
#include "platform/canvas/recordingcanvas.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(FontField, TheClosedFieldNamesTheFaceInstalledOrNot)
{
    struct Case {
        const char *face;
        bool installed;
    };
    const Case cases[] = {{"Liberation Sans", true}, {"Absent Face Sans", false}};
    QWidget form;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.face);
        TFontComboBox box(&form);
        box.resize(160, 21);
        const QString face = QString::fromLatin1(c.face);
        box.setPlaceholderText(face);
        box.setCurrentIndex(box.findText(face, Qt::MatchExactly | Qt::MatchCaseSensitive));
        ASSERT_EQ(box.currentIndex() >= 0, c.installed);
        TRecording_Canvas canvas;
        box.Paint(canvas);
        const std::string drawn = canvas.Text();
        const std::string name = std::string("\"") + c.face + "\"";
        EXPECT_NE(drawn.find(name), std::string::npos) << drawn;
        EXPECT_EQ(drawn.find(name), drawn.rfind(name)) << "the name once";
    }
}

} // namespace
