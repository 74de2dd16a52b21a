// The resolver cache against the real system resolver, in a private network
// and mount namespace: a hosts file and resolv.conf of the test's own, and a
// name server on loopback that answers at once, late, or never.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/unique_fd.h"
#include "network/resolver_cache.h"
#include "network/resolver_shared.h"
#include "support/netns.h"
#include "winsock_lookup.h"

namespace {

using namespace std::chrono_literals;
using ce::net::LookupStatus;
using Clock = std::chrono::steady_clock;

// How the name server treats the PTR question for one address.
struct Behaviour {
    std::string name;        // empty: no such name
    Clock::duration delay{}; // before the answer
    bool silent = false;     // never answers
};

// A name server for PTR questions on 127.0.0.1:53, run by a thread of its own.
class TinyNameServer {
public:
    // The socket is bound before the thread starts, so once ok() is true a question sent at once
    // waits in the socket until Serve reads it. If the socket or the bind fails, no thread is
    // started and ok() stays false, which each test asserts on before it looks anything up.
    explicit TinyNameServer(std::map<std::string, Behaviour> byQuestion)
        : byQuestion_(std::move(byQuestion)), socket_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        // A nameserver line in resolv.conf names no port, so the resolver sends to 53.
        at.sin_port = htons(53);
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (!socket_ || ::bind(socket_.Get(), reinterpret_cast<sockaddr*>(&at), sizeof at) != 0)
            return;
        ok_ = true;
        thread_ = std::thread([this] { Serve(); });
    }
    ~TinyNameServer()
    {
        // Serve uses the members, so the thread must end before they are destroyed. It sees the
        // flag after at most one 10 ms poll; replies still held back are dropped.
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    bool ok() const { return ok_; }

    int Questions(const std::string& question)
    {
        // Called from the test's thread while Serve may be counting. A question that never came is
        // inserted with a count of 0, so asking for it is fine.
        std::lock_guard lock(mutex_);
        return questions_[question];
    }

private:
    struct Reply {
        Clock::time_point due;
        std::vector<unsigned char> packet;
        sockaddr_in to;
    };

    void Serve()
    {
        // Delayed replies are held here instead of being slept on, so a slow answer doesn't keep
        // other questions waiting.
        std::vector<Reply> waiting;
        while (!stop_) {
            pollfd poll{socket_.Get(), POLLIN, 0};
            ::poll(&poll, 1, 10);
            // One reading of the clock serves both the check for due replies and the start of a
            // new reply's delay. A reply without delay goes out on the next pass, at most about 10
            // ms later.
            const auto now = Clock::now();
            for (auto reply = waiting.begin(); reply != waiting.end();) {
                if (reply->due > now) {
                    ++reply;
                    continue;
                }
                ::sendto(socket_.Get(), reply->packet.data(), reply->packet.size(), 0,
                         reinterpret_cast<const sockaddr*>(&reply->to), sizeof reply->to);
                reply = waiting.erase(reply);
            }
            // The socket blocks, so reading after a mere timeout would hang the loop, leaving held
            // replies unsent and stop_ unseen.
            if (!(poll.revents & POLLIN))
                continue;
            unsigned char query[512];
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t got =
                ::recvfrom(socket_.Get(), query, sizeof query, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            // A DNS header is 12 bytes; the test also drops a failed read, which gives -1.
            if (got < 12)
                continue;
            if (auto reply = Answer(query, static_cast<std::size_t>(got)))
                waiting.push_back(Reply{now + reply->second, std::move(reply->first), from});
        }
    }

    // The answer to one question and how long to hold it, or none.
    std::optional<std::pair<std::vector<unsigned char>, Clock::duration>> Answer(const unsigned char* query,
                                                                                 std::size_t length)
    {
        // The name arrives as labels, each after its length byte, with a zero byte at the end: 2
        // "20" 1 "0" 1 "0" 3 "127" 7 "in-addr" 4 "arpa" 0 becomes "20.0.0.127.in-addr.arpa", the
        // form of the keys in byQuestion_.
        std::string question;
        std::size_t at = 12;
        while (at < length && query[at] != 0) {
            const std::size_t label = query[at];
            if (at + 1 + label > length)
                return std::nullopt;
            if (!question.empty())
                question += '.';
            question.append(reinterpret_cast<const char*>(query + at + 1), label);
            at += 1 + label;
        }
        // For "20.0.0.127.in-addr.arpa" the labels take 24 bytes, so at is 36 and the question
        // ends at 41. A name that ran to the end of the packet without its zero byte fails the
        // length check here.
        const std::size_t questionEnd = at + 5; // the zero byte, type and class
        if (questionEnd > length)
            return std::nullopt;
        // A question not in the map keeps these defaults: no name and no delay, so NXDOMAIN at
        // once.
        Behaviour behaviour;
        {
            std::lock_guard lock(mutex_);
            // Counted before the silent check, so questions that get no answer show in Questions()
            // too.
            ++questions_[question];
            if (const auto found = byQuestion_.find(question); found != byQuestion_.end())
                behaviour = found->second;
        }
        if (behaviour.silent)
            return std::nullopt;

        // Copying the header keeps the query's ID, by which the resolver matches the reply.
        // Whatever followed the question is cut off.
        std::vector<unsigned char> packet(query, query + questionEnd);
        packet[2] = 0x81;                                 // a response, recursion desired
        packet[3] = behaviour.name.empty() ? 0x83 : 0x80; // NXDOMAIN or no error
        packet[6] = 0;
        packet[7] = behaviour.name.empty() ? 0 : 1; // one answer
        // Authority and additional counts: the query may have carried an additional record, which
        // was not copied, so its count must not stay.
        std::memset(&packet[8], 0, 4);
        if (!behaviour.name.empty()) {
            // The reverse of the parsing above: "fast.test" becomes 4 "fast" 4 "test" 0, 11 bytes
            // in all. The last label has no dot after it, so end becomes the size and start then
            // passes it, which ends the loop.
            std::vector<unsigned char> name;
            for (std::size_t start = 0; start <= behaviour.name.size();) {
                std::size_t end = behaviour.name.find('.', start);
                if (end == std::string::npos)
                    end = behaviour.name.size();
                name.push_back(static_cast<unsigned char>(end - start));
                name.insert(name.end(), behaviour.name.begin() + static_cast<long>(start),
                            behaviour.name.begin() + static_cast<long>(end));
                start = end + 1;
            }
            name.push_back(0);
            // In order: a pointer to the question's name at offset 12, type PTR (12), class IN
            // (1), a TTL of 60 seconds and the data length. The length's high byte is fixed at 0,
            // so the encoded name must stay below 256 bytes.
            const unsigned char record[] = {0xC0, 12, 0, 12, 0, 1,
                                            0,    0,  0, 60, 0, static_cast<unsigned char>(name.size())};
            packet.insert(packet.end(), std::begin(record), std::end(record));
            packet.insert(packet.end(), name.begin(), name.end());
        }
        return std::make_pair(std::move(packet), behaviour.delay);
    }

    std::map<std::string, Behaviour> byQuestion_;
    ce::UniqueFd socket_;
    bool ok_ = false;
    // Set by the destroying thread and read by Serve without the mutex, hence atomic.
    std::atomic<bool> stop_ = false;
    // Declared before the mutex and the counts that Serve uses, so it must be started in the
    // constructor's body, when all members exist, and not in the initializer list.
    std::thread thread_;
    std::mutex mutex_;
    std::map<std::string, int> questions_;
};

// A private network and mount namespace whose /etc/hosts, /etc/resolv.conf
// and /etc/nsswitch.conf are files of the test's own.
class ResolverNamespace : public ::testing::Test {
protected:
    std::filesystem::path folder;
    std::filesystem::path hosts;

    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array.
        char pattern[] = "/tmp/resolver_ns.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        hosts = folder / "hosts";
        WriteHosts("127.0.0.1 localhost\n");
        // With one attempt of 2 seconds, a silent server makes a lookup give up after about 2
        // seconds; the delays and waits in the tests are chosen around that.
        Write(folder / "resolv.conf", "nameserver 127.0.0.1\noptions timeout:2 attempts:1\n");
        // Files come before dns, so a name in the hosts file is found without a question to the
        // server.
        Write(folder / "nsswitch.conf", "hosts: files dns\n");

        if (auto reason = testing_support::EnterPrivateNetwork())
            GTEST_SKIP() << "no private network namespace: " << *reason;
        // A new mount namespace can still share mount events with the old one. Making everything
        // private first keeps the bind mounts below from appearing over the host's own /etc.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            GTEST_SKIP() << "no private mount namespace: " << std::strerror(errno);
        for (const char* name : {"hosts", "resolv.conf", "nsswitch.conf"}) {
            const std::string source = (folder / name).string(), target = std::string("/etc/") + name;
            if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
                GTEST_SKIP() << "cannot bind " << target << ": " << std::strerror(errno);
        }
    }

    void TearDown() override
    {
        for (const char* target : {"/etc/hosts", "/etc/resolv.conf", "/etc/nsswitch.conf"})
            ::umount2(target, MNT_DETACH);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    static void Write(const std::filesystem::path& path, const std::string& text)
    {
        std::ofstream file(path, std::ios::trunc);
        file << text;
    }

    // In place, as an editor that keeps the inode would; the mount follows.
    void WriteHosts(const std::string& text) { Write(hosts, text); }

    static std::uint32_t Address(const char* dotted)
    {
        in_addr address{};
        ::inet_pton(AF_INET, dotted, &address);
        return address.s_addr;
    }

    // Asks until the answer is found or ten seconds pass.
    static std::string EventuallyFound(ce::net::ResolverCache& cache, std::uint32_t address)
    {
        // A lookup may say tryAgain while its answer is on the way, so it is repeated. On timeout
        // the caller's comparison gets whatever the last Lookup left here.
        std::string name;
        const auto deadline = Clock::now() + 10s;
        while (cache.Lookup(address, name) != LookupStatus::found && Clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        return name;
    }
};

TEST_F(ResolverNamespace, NameServerAnswersAndHostsFileNamesShow)
{
    TinyNameServer server({{"20.0.0.127.in-addr.arpa", {"fast.test", {}, false}}});
    ASSERT_TRUE(server.ok());
    // Declared after the server, so it is destroyed first, while the server still runs.
    ce::net::ResolverCache cache;

    EXPECT_EQ(EventuallyFound(cache, Address("127.0.0.20")), "fast.test");
    EXPECT_EQ(EventuallyFound(cache, Address("127.0.0.1")), "localhost");
    EXPECT_EQ(server.Questions("1.0.0.127.in-addr.arpa"), 0);
}

TEST_F(ResolverNamespace, SlowNameServerNeverHoldsTheCallerAndItsAnswerShowsLater)
{
    // 1.5 seconds lies between two limits: longer than the 1 second allowed to the caller below,
    // so a Lookup that waited would fail the test, and shorter than the resolver's 2 seconds, so
    // the answer still counts.
    TinyNameServer server({{"21.0.0.127.in-addr.arpa", {"slow.test", 1500ms, false}}});
    ASSERT_TRUE(server.ok());
    ce::net::ResolverCache cache;

    const auto started = Clock::now();
    std::string name;
    const LookupStatus first = cache.Lookup(Address("127.0.0.21"), name);
    const auto took = Clock::now() - started;
    EXPECT_EQ(first, LookupStatus::tryAgain);
    EXPECT_LT(took, 1s);
    EXPECT_EQ(EventuallyFound(cache, Address("127.0.0.21")), "slow.test");
    // EventuallyFound asks every 20 ms while the answer is pending, yet those lookups must share
    // one question.
    EXPECT_EQ(server.Questions("21.0.0.127.in-addr.arpa"), 1);
}

TEST_F(ResolverNamespace, SilentNameServerReadsAsAFailureAndNeverHoldsTheCaller)
{
    std::map<std::string, Behaviour> silent;
    for (int last = 30; last < 50; ++last)
        silent[std::to_string(last) + ".0.0.127.in-addr.arpa"] = {{}, {}, true};
    TinyNameServer server(silent);
    ASSERT_TRUE(server.ok());
    ce::net::ResolverCache cache;

    // A refresh of twenty rows whose names never come, twice over.
    const auto started = Clock::now();
    // Waiting out the resolver's 2 seconds on each of these 40 lookups would take 80 seconds; the
    // second pass also asks again while the first questions are unanswered.
    for (int pass = 0; pass < 2; ++pass) {
        for (int last = 30; last < 50; ++last) {
            std::string name;
            const std::string dotted = "127.0.0." + std::to_string(last);
            EXPECT_EQ(cache.Lookup(Address(dotted.c_str()), name), LookupStatus::tryAgain);
        }
    }
    EXPECT_LT(Clock::now() - started, 1s);
    // Once the resolver gives up, the failure is kept: no second question.
    std::this_thread::sleep_for(2500ms);
    std::string name;
    EXPECT_EQ(cache.Lookup(Address("127.0.0.30"), name), LookupStatus::tryAgain);
    EXPECT_EQ(server.Questions("30.0.0.127.in-addr.arpa"), 1);
}

// Through Winsock, as the viewer asks: a name added to the hosts file shows
// at a later refresh, with no name server involved at all.
TEST_F(ResolverNamespace, NameAddedToTheHostsFileShowsThroughGethostbyaddr)
{
    TinyNameServer server({});
    ASSERT_TRUE(server.ok());
    ASSERT_TRUE(winsock_test::StartWinsock());
    ce::net::SharedResolverCache().SetLimits({});

    // Not named yet: the name server says so, and the row reads as a failure.
    int error = 0;
    std::optional<std::string> name;
    const auto deadline = Clock::now() + 10s;
    // Early tries may report another error while the server's answer is pending, so the loop runs
    // until the error is host not found.
    do {
        name = winsock_test::HostName("127.0.0.77", error);
        std::this_thread::sleep_for(20ms);
    } while (Clock::now() < deadline && error != winsock_test::HostNotFoundError());
    EXPECT_EQ(name, std::nullopt);
    EXPECT_EQ(error, winsock_test::HostNotFoundError());

    // The first round adds a name where there was none, the second replaces a name already found,
    // so neither a kept failure nor a kept name may hide the file's change.
    for (const char* named : {"added.test", "renamed.test"}) {
        WriteHosts(std::string("127.0.0.1 localhost\n127.0.0.77 ") + named + " alias\n");
        const auto start = Clock::now();
        while (Clock::now() < start + 10s && (name = winsock_test::HostName("127.0.0.77", error)) != named)
            std::this_thread::sleep_for(20ms);
        EXPECT_EQ(name, named);
    }
    // The one question dates from before the hosts file named the address; neither edit may lead
    // to another.
    EXPECT_EQ(server.Questions("77.0.0.127.in-addr.arpa"), 1);

    ce::net::SharedResolverCache().SetLimits({});
    winsock_test::StopWinsock();
}

} // namespace
