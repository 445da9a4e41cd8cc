// File > Export as MIDI file on songs imported through the program's open
// path: the time signature's metronome clocks go out as the song counts its
// beats.
#include "modaldriver.h"
#include "shellfixture.h"

#include "foundation/codepage.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// A format-0 file at 96 ticks a quarter: the time signature (numerator, the
// denominator's power of two, clocks a click) and one whole note.
std::string OneBarFile(uint8_t numerator, uint8_t power, uint8_t clocks)
{
    const std::string track = {'\x00', '\xFF', '\x58', '\x04', char(numerator), char(power), char(clocks), '\x08',
                               '\x00', '\x90', '\x3C', '\x64',
                               '\x83', '\x00', '\x80', '\x3C', '\x00',   // 384 ticks
                               '\x00', '\xFF', '\x2F', '\x00'};
    std::string file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0};
    file += char(track.size());
    return file + track;
}

// The clocks byte of the first time signature of a file; -1 without one.
int FirstClocks(const std::string &bytes)
{
    const size_t at = bytes.find("\xFF\x58\x04");
    return at == std::string::npos || at + 6 >= bytes.size() ? -1 : uint8_t(bytes[at + 5]);
}

} // namespace

class MidiExport : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Start();
        window_->show();
        QTRY_VERIFY(window_->Ready());
        QDir().mkpath(Home("Music"));
    }
};

TEST_F(MidiExport, TheMetronomeClocksOfTheTimeSignatureSurviveTheExport)
{
    struct TCase {
        const char *What;
        uint8_t Numerator, Power, Clocks;
    };
    const TCase cases[] = {
        {"2/2, a click each half", 2, 1, 48},
        {"3/2, a click each half", 3, 1, 48},
        {"4/4, a click each quarter", 4, 2, 24},
        {"2/4, a click each quarter", 2, 2, 24},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        const QString name = QStringLiteral("Music/metre%1-%2").arg(c.Numerator).arg(c.Power);
        const std::string in = FromQString(Home(name + ".mid"));
        {
            QFile file(ToQString(in));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            const std::string bytes = OneBarFile(c.Numerator, c.Power, c.Clocks);
            file.write(bytes.data(), qint64(bytes.size()));
        }
        {
            TModalDriver driver({ImportMidi()});
            ASSERT_TRUE(window_->OpenFile(in));
        }
        // A name the file dialog's completion does not turn into the imported file's.
        const std::string out = FromQString(Home(QStringLiteral("Music/export%1-%2.mid").arg(c.Numerator).arg(c.Power)));
        {
            TBoxAnswers none({});
            TModalDriver driver({ChooseFile(out)});
            window_->RunCommand("ExportMIDIMenu");
            EXPECT_TRUE(driver.Done());
            EXPECT_TRUE(none.Shown().empty()) << none.Shown().front();
        }
        EXPECT_EQ(FirstClocks(ReadFileBytes(out)), c.Clocks);
        TBoxAnswers no({7});
        window_->RunCommand("Songschliessen");
    }
}
