// The style-section editor's table keeps its columns apart: whatever a row
// holds, four pixels before every column's start stay clear of ink,
// and a text too long for its column ends in an ellipsis. Measured from the
// drawn pixels of the list at ratio 1 and 2.
#include "styles/windows/stylesectioneditor.h"

#include "desktoppalettes.h"
#include "document/stylesections.h"
#include "platform/canvas/recordingcanvas.h"
#include "styles/model/stylesectionrules.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::unique_ptr<TCtab_Data> Entry(uint8_t extension, uint8_t note, const char *name)
{
    auto entry = std::make_unique<TCtab_Data>();
    entry->IsCtb2 = true;
    entry->SectionIndex = 0;
    std::copy_n(name, std::min<size_t>(8, std::strlen(name)), entry->Name.begin());
    entry->Extension.fill(extension);
    entry->LoMidNote = 1;
    entry->HiMidNote = 1;
    for (TCtabRange &range : entry->Ranges)
        range.LowLimit = range.HighLimit = note;
    return entry;
}

TEST(StyleSectionColumns, EveryColumnKeepsItsRoomBeforeTheNext)
{
    TCASM_CtabList list;
    // The widest values each column can hold, and the values of a shipped style.
    list.AddEntry(Entry(127, 121, "WWWWWWWW"));
    list.AddEntry(Entry(88, 73, "Chord 1"));
    list.Entry(1)->Extension = {88, 89, 90, 91, 92, 93, 0};
    QApplication::setPalette(LightDesktopPalette());
    QWidget host;
    host.resize(880, 80);
    auto *box = new TCasmListBox(&host);
    box->setGeometry(0, 0, 860, 3 * TCasmListBox::RowHeight + 4);
    box->SetList(&list);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QWidget &rows = *box->viewport();
    for (const double ratio : {1.0, 2.0}) {
        QImage picture(QSize(int(rows.width() * ratio), int(rows.height() * ratio)), QImage::Format_RGB32);
        picture.setDevicePixelRatio(ratio);
        rows.render(&picture);
        for (int row = 0; row < list.Count(); ++row) {
            const int top = int(row * TCasmListBox::RowHeight * ratio);
            const int bottom = top + int((TCasmListBox::RowHeight - 2) * ratio);
            const QRgb ground = picture.pixel(picture.width() - 2, top + 1);
            for (const TCasmRowText &cell : CasmRowTexts(*list.Entry(row))) {
                if (cell.Right || cell.X < 20)
                    continue;
                // The pixel just before the column may carry its first letter's edge.
                for (int x = int((cell.X - 5) * ratio); x < int((cell.X - 1) * ratio); ++x)
                    for (int y = top; y < bottom; ++y)
                        ASSERT_EQ(picture.pixel(x, y), ground)
                            << "ink within 4 pixels before the column at " << cell.X << " (\"" << cell.Text
                            << "\"), row " << row << ", ratio " << ratio << ", x " << x << " y " << y;
            }
        }
    }
    // The widest extension bytes are cut to their column, with an ellipsis.
    TRecording_Canvas canvas;
    box->Paint(canvas, box->viewport()->width(), box->viewport()->height());
    const std::string drawn = canvas.Text();
    const std::string extension = "TextOut 584," + std::to_string(TCasmListBox::RowHeight - 2) + " \"127-127-";
    const size_t at = drawn.find(extension);
    ASSERT_NE(at, std::string::npos) << drawn;
    const std::string line = drawn.substr(at, drawn.find('\n', at) - at);
    EXPECT_EQ(line.find("127-127-127-127-127-127"), std::string::npos) << line;
    EXPECT_NE(line.find("\u2026\""), std::string::npos) << line;
}

} // namespace
