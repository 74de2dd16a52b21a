#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "session/inspector.h"
#include "support/netns.h"

#include <windows.h>

namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::u16string>>;

// Sockets the test opens so that the connection table is known.
class Endpoints {
public:
    ~Endpoints()
    {
        for (int fd : fds_)
            close(fd);
    }
    void Listen(int port)
    {
        int fd = Socket(SOCK_STREAM);
        sockaddr_in address = Loopback(port);
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(listen(fd, 8), 0);
    }
    // A connection to a listening port, from a chosen local port.
    void Connect(int port, int fromPort)
    {
        int fd = Socket(SOCK_STREAM);
        sockaddr_in from = Loopback(fromPort);
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
        sockaddr_in to = Loopback(port);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    }

private:
    int Socket(int type)
    {
        int fd = socket(AF_INET, type, 0);
        int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        fds_.push_back(fd);
        return fd;
    }
    static sockaddr_in Loopback(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }
    std::vector<int> fds_;
};

void StoreSetting(const WCHAR* name, DWORD value)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Quorvik\\Tallyport", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

// The viewer, started headless with its standard output in a file.
class RunningViewer {
public:
    RunningViewer()
    {
        output_ = fs::temp_directory_path() / ("viewer-output-" + std::to_string(getpid()) + ".txt");
        fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "Tallyport.exe";
        pid_ = fork();
        if (pid_ == 0) {
            int fd = open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, STDOUT_FILENO);
            setenv("CE_DISPLAY", "headless", 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 100 && !inspector_.WaitIdle(pid_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~RunningViewer()
    {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        fs::remove(output_);
    }

    // The TCP list's rows once the first refreshes have run.
    Rows TcpRows()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        inspector_.WaitIdle(pid_);
        auto report = inspector_.Report(pid_);
        if (!report)
            return {};
        for (const auto& window : report->windows)
            if (window.className == u"SysListView32" && window.id == 1001 && window.rows)
                return *window.rows;
        return {};
    }

    std::string Output() const
    {
        std::ifstream file(output_);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    ce::session::Inspector inspector_;
    fs::path output_;
    pid_t pid_ = -1;
};

class ViewerTcpPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (auto why = testing_support::EnterPrivateNetwork())
            GTEST_SKIP() << "no private network namespace: " << *why;
        endpoints.Listen(4000);
        endpoints.Connect(4000, 41000);
    }
    Endpoints endpoints;
};

TEST_F(ViewerTcpPage, ConnectionsShowAndListenersOnlyWhenAsked)
{
    const std::vector<std::u16string> client{u"127.0.0.1", u"4000", u"localhost", u"127.0.0.1", u"41000", u"Connected"};
    const std::vector<std::u16string> server{u"127.0.0.1", u"41000", u"localhost", u"127.0.0.1", u"4000", u"Connected"};
    const std::vector<std::u16string> listener{u"0.0.0.0", u"", u"Local", u"127.0.0.1", u"4000", u"Listening"};
    // Rows come in the table's sorted order: local address, then local port.
    const struct {
        const char* what;
        int listen;    // -1: not stored
        int connected; // -1: not stored
        Rows rows;
    } cases[] = {
        {"no settings", -1, -1, {server, client}},
        {"listening ports shown", 1, 0, {listener, server, client}},
        {"only connected", 0, 1, {server, client}},
        {"both", 1, 1, {listener, server, client}},
    };
    for (const auto& c : cases) {
        if (c.connected >= 0)
            StoreSetting(u"Connected", static_cast<DWORD>(c.connected));
        if (c.listen >= 0)
            StoreSetting(u"Listen", static_cast<DWORD>(c.listen));
        RunningViewer viewer;
        EXPECT_EQ(viewer.TcpRows(), c.rows) << c.what;
        std::string output = viewer.Output();
        const std::string table = "TCP TABLE\n"
                                  "            Loc Addr   Loc Port             Rem Addr   Rem Port State\n";
        EXPECT_EQ(output.substr(0, table.size()), table) << c.what;
        // Standard output carries the table headers and nothing else.
        std::string rest = output;
        while (rest.rfind(table, 0) == 0)
            rest = rest.substr(table.size());
        EXPECT_EQ(rest, "") << c.what;
    }
}

} // namespace
