// Paths that hold no song: a pipe, a socket, a device, a folder, a file that
// cannot be read and a file far beyond any song, under the name of each
// reader. Each is refused at once, with the file and what it is, and the
// song tool ends with status 1; nothing waits on a pipe, nothing reads the
// large file.
#include "songfiles/fixturesong.h"

#include "document/files/openanyfile.h"
#include "document/files/songfile.h"
#include "document/midifiles/smfreader.h"
#include "document/musicxml/musicxmlimport.h"
#include "document/song.h"
#include "foundation/errors.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

enum class TKind { Pipe, Socket, Device, Folder, Unreadable, Huge };

struct TKindRow {
    TKind Kind;
    const char *Name;
    const char *Reason;   // what the message says, in the program's German
};

constexpr TKindRow Kinds[] = {
    {TKind::Pipe, "a pipe", "ist eine benannte Pipe (FIFO)"},
    {TKind::Socket, "a socket", "ist ein Socket"},
    {TKind::Device, "a device", "ist ein Gerät"},
    {TKind::Folder, "a folder", "ist ein Ordner"},
    {TKind::Unreadable, "a file without read permission", "Permission denied"},
    {TKind::Huge, "a file of a gigabyte", "gelesen werden Dateien bis"},
};

// The start of a file each reader would take.
std::string Head(const std::string &name)
{
    if (name.ends_with(".tsn"))
        return "<WOX Song>\r\n <Data>\r\n </Data>\r\n</WOX Song>\r\n";
    if (name.ends_with(".xml"))
        return "<?xml version=\"1.0\"?>\n<score-timewise>\n";
    return std::string("MThd\0\0\0\6\0\0\0\1\0\x60", 14);
}

// Makes the path a thing of the kind; false when this system cannot.
bool Make(TKind kind, const std::string &path, std::vector<int> &sockets)
{
    switch (kind) {
    case TKind::Pipe:
        return mkfifo(path.c_str(), 0644) == 0;
    case TKind::Socket: {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (fd < 0 || path.size() >= sizeof address.sun_path)
            return false;
        std::copy(path.begin(), path.end(), address.sun_path);
        sockets.push_back(fd);
        return bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    case TKind::Device:
        return symlink("/dev/zero", path.c_str()) == 0;
    case TKind::Folder:
        return mkdir(path.c_str(), 0755) == 0;
    case TKind::Unreadable:
        PutFileBytes(path, Head(path));
        return chmod(path.c_str(), 0) == 0;
    case TKind::Huge: {
        // A gigabyte that takes no room on the disk.
        PutFileBytes(path, Head(path));
        return truncate(path.c_str(), off_t(1) << 30) == 0;
    }
    }
    return false;
}

// Without the rights that let the superuser read any file, for the calling
// thread, while it lives.
class TWithoutOverride {
public:
    TWithoutOverride()
    {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        if (syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        active_ = syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~TWithoutOverride()
    {
        if (active_)
            syscall(SYS_capset, &header_, saved_);
    }

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

size_t SpecialFilesResidentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * size_t(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// Runs the reading on a thread of its own: one that waits on a pipe fails
// the test instead of hanging it.
template <class F> bool WithinSeconds(int seconds, F &&read)
{
    auto done = std::async(std::launch::async, [&] {
        TWithoutOverride rights;
        read();
    });
    if (done.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready) {
        done.get();
        return true;
    }
    ADD_FAILURE() << "the reading waits";
    std::_Exit(1);   // the thread cannot be ended
}

class SpecialFiles : public testing::TestWithParam<TKindRow> {};

TEST_P(SpecialFiles, AreRefusedAtOnceByEveryReaderWithWhatTheyAre)
{
    const TKindRow &kind = GetParam();
    TTestFolder folder;
    std::vector<int> sockets;
    for (const char *name : {"x.tsn", "x.mid", "x.xml", "x"}) {
        SCOPED_TRACE(std::string(kind.Name) + " named " + name);
        const std::string path = folder.Path(name);
        if (!Make(kind.Kind, path, sockets))
            GTEST_SKIP() << "this system cannot make " << kind.Name;
        const size_t before = SpecialFilesResidentMegabytes();
        TOpenedFile opened;
        std::vector<std::string> messages;
        ASSERT_TRUE(WithinSeconds(10, [&] {
            opened = OpenAnyFile(path);
            // The entries of the import dialogs and the song list.
            if (std::string(name).ends_with(".tsn")) {
                std::unique_ptr<TTapeSong> song;
                try {
                    OpenSongFile(path, song, false);
                    messages.push_back("read");
                } catch (const EReadError &e) {
                    messages.push_back(e.what());
                }
            } else if (std::string(name).ends_with(".mid")) {
                TTapeSong song("x.mid");
                for (const TSmfMessage &m : TSmfReader(song, {}).ReadFile(path).Messages)
                    messages.push_back(m.Text);
            } else if (std::string(name).ends_with(".xml")) {
                for (const TMusicXmlMessage &m : ImportMusicXML(path).Messages)
                    messages.push_back(m.Text);
            }
        }));
        EXPECT_LT(SpecialFilesResidentMegabytes(), before + 100) << "the file is not read";
        EXPECT_FALSE(opened.Song);
        const std::string all = opened.Error + " " + (opened.Messages.empty() ? "" : opened.Messages[0]);
        EXPECT_NE(all.find(path), std::string::npos) << all;
        EXPECT_NE(all.find(kind.Reason), std::string::npos) << all;
        for (const std::string &message : messages) {
            EXPECT_NE(message.find(path), std::string::npos) << message;
            EXPECT_NE(message.find(kind.Reason), std::string::npos) << message;
        }
    }
    for (int fd : sockets)
        close(fd);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialFiles, testing::ValuesIn(Kinds),
                         [](const testing::TestParamInfo<TKindRow> &row) { return std::to_string(row.index); });

TEST(SpecialFiles, TheSongToolNamesThemAndEndsWithStatusOne)
{
    TTestFolder folder;
    std::vector<int> sockets;
    const std::pair<TKind, const char *> cases[] = {{TKind::Pipe, "p.mid"},       {TKind::Socket, "s.xml"},
                                                    {TKind::Device, "z.tsn"},     {TKind::Folder, "d"},
                                                    {TKind::Unreadable, "u.tsn"}, {TKind::Huge, "h.xml"}};
    for (const auto &[kind, name] : cases) {
        SCOPED_TRACE(name);
        const std::string path = folder.Path(name);
        if (!Make(kind, path, sockets))
            continue;
        QProcess tool;
        // Without the superuser's right to read any file.
        tool.start("setpriv", {"--inh-caps=-dac_override,-dac_read_search",
                               "--bounding-set=-dac_override,-dac_read_search", SONGTOOL_PATH, "dump",
                               QString::fromStdString(path)});
        if (!tool.waitForStarted(10000))
            tool.start(SONGTOOL_PATH, {"dump", QString::fromStdString(path)});
        ASSERT_TRUE(tool.waitForFinished(30000)) << "the tool waits";
        EXPECT_EQ(tool.exitCode(), 1);
        EXPECT_TRUE(tool.readAllStandardOutput().isEmpty());
        const std::string error = tool.readAllStandardError().toStdString();
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
    for (int fd : sockets)
        close(fd);
}

} // namespace
