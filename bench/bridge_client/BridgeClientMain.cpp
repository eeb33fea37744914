// A browser-bridge client of its own process for the bridge probe: plain sockets and hand-made
// WebSocket frames, no event loop of its own to measure, so the time it reports is the
// program's. It opens its connections, unlocks, prints "ready", waits for a line on standard
// input and then runs the measurement:
//   lockmere_bridge_client <port> <token> <password> latency <requests> <connections>
//   lockmere_bridge_client <port> <token> <password> pipelined <requests> <connections> <window>
// and prints one line of key=value figures. Every connection keeps within the bridge's message
// budget (a burst of 100, refilled at 20 a second), with a margin, so none is closed for it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Both limits sit below the bridge's own because the two sides keep time separately. Once the
// burst is spent, a connection sends one message about every 56 ms (1 / 18 s), so ten connections
// sustain about 180 requests a second.
constexpr double kBudgetBurst = 95;      // the bridge's 100, less a margin
constexpr double kBudgetPerSecond = 18;  // the bridge's 20, less a margin

// Ends the whole process with status 1, so callers need no error path and may take a return from
// the helpers below as success.
[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "bridge client: %s (%s)\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One WebSocket connection with its unread bytes, its message budget and its open requests. The
// struct does not close `fd`; main does that after the measurement. Replies are paired with
// `sentAt` from the front, without looking at their id, so the latencies hold only while replies
// come in the order of the requests.
struct Connection {
    int fd = -1;
    std::string input;
    double budget = kBudgetBurst;
    Clock::time_point refilledAt = Clock::now();
    std::deque<Clock::time_point> sentAt;  // requests awaiting their reply, oldest first

    // Refills the budget for the time since the last call, up to the burst, and tells whether one
    // message fits. It takes nothing off; sendLookup does that. From a budget of 0, half a second
    // adds 0.5 * 18 = 9. Fractions are kept, so frequent calls lose no refill.
    bool mayChargeOne() {
        const Clock::time_point now = Clock::now();
        budget =
            std::min(kBudgetBurst, budget + std::chrono::duration<double>(now - refilledAt).count() * kBudgetPerSecond);
        refilledAt = now;
        return budget >= 1;
    }
};

// A fixed seed gives the same sequence of frame masks on every run.
std::mt19937 random32(12345);

// A single send may take only part of the bytes, so the loop goes on from `done`. MSG_NOSIGNAL
// turns a write to a closed peer into an error that fail can report, where SIGPIPE would end the
// process silently.
void writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("send");
        }
        done += static_cast<std::size_t>(n);
    }
}

// A masked client frame.
std::string frame(std::uint8_t opcode, const std::string& payload) {
    std::string out;
    // 0x80 marks the frame as final: messages are sent in one piece, never in fragments.
    out.push_back(static_cast<char>(0x80 | opcode));
    const std::size_t size = payload.size();
    // Up to 125 bytes the length fits in the second byte; 126 and 127 announce a 2-byte or 8-byte
    // length, high byte first. A payload of 300 bytes gives 126, 0x01, 0x2C. The 0x80 in that byte
    // says that a mask key follows.
    if (size < 126) {
        out.push_back(static_cast<char>(0x80 | size));
    } else if (size <= 0xFFFF) {
        out.push_back(static_cast<char>(0x80 | 126));
        out.push_back(static_cast<char>(size >> 8));
        out.push_back(static_cast<char>(size & 0xFF));
    } else {
        out.push_back(static_cast<char>(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            out.push_back(static_cast<char>((size >> shift) & 0xFF));
    }
    const std::uint32_t mask = random32();
    const char key[4] = {static_cast<char>(mask >> 24), static_cast<char>(mask >> 16), static_cast<char>(mask >> 8),
                         static_cast<char>(mask)};
    out.append(key, 4);
    for (std::size_t i = 0; i < size; ++i)
        out.push_back(static_cast<char>(payload[i] ^ key[i % 4]));
    return out;
}

// Appends what one recv yields, at most 64 KiB, to the connection's input. False means that
// nothing came this time, either because none was waiting or because a signal interrupted the
// call, so callers simply try again. An end of stream ends the process.
bool readMore(Connection& c, bool wait) {
    char buffer[65536];
    const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, wait ? 0 : MSG_DONTWAIT);
    if (n == 0)
        fail("the program closed a connection");
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return false;
        fail("recv");
    }
    c.input.append(buffer, static_cast<std::size_t>(n));
    return true;
}

// Takes the complete messages out of the connection's input; answers pings. Returns how many
// replies (messages with an id) were taken, their texts in `texts` when given.
int takeReplies(Connection& c, std::vector<std::string>* texts = nullptr) {
    int replies = 0;
    std::string message;
    for (;;) {
        // Parsing works on the buffer in place: `pos` walks ahead, and nothing is erased until the
        // walk stops, so the offsets stay valid.
        const std::string& in = c.input;
        std::size_t pos = 0;
        std::string assembled;
        bool complete = false;
        std::size_t consumed = 0;
        std::uint8_t firstOpcode = 0;
        // A message may come in fragments; walk frames until a final one.
        while (true) {
            if (in.size() < pos + 2)
                break;
            const auto b0 = static_cast<std::uint8_t>(in[pos]);
            const auto b1 = static_cast<std::uint8_t>(in[pos + 1]);
            std::size_t header = 2;
            // The low seven bits hold the length or the marker 126 or 127. The header sizes of 2,
            // 4 and 10 leave no room for a mask key, since frames from a server come unmasked.
            std::uint64_t size = b1 & 0x7F;
            if (size == 126) {
                if (in.size() < pos + 4)
                    break;
                size = (static_cast<std::uint8_t>(in[pos + 2]) << 8) | static_cast<std::uint8_t>(in[pos + 3]);
                header = 4;
            } else if (size == 127) {
                if (in.size() < pos + 10)
                    break;
                size = 0;
                for (int i = 0; i < 8; ++i)
                    size = (size << 8) | static_cast<std::uint8_t>(in[pos + 2 + i]);
                header = 10;
            }
            // The frame's payload has not fully arrived; a later call sees it again once readMore
            // has added more.
            if (in.size() < pos + header + size)
                break;
            const std::uint8_t opcode = b0 & 0x0F;
            const std::string payload = in.substr(pos + header, size);
            pos += header + size;
            if (opcode == 0x9) {  // ping
                // A pong has to carry the payload of the ping it answers.
                writeAll(c.fd, frame(0xA, payload));
                consumed = pos;
                continue;
            }
            if (opcode == 0xA) {
                consumed = pos;
                continue;
            }
            // A close payload starts with a two-byte status code before the reason text; the min
            // keeps substr in range when the payload is shorter than that.
            if (opcode == 0x8)
                fail("the program closed a connection: " + payload.substr(std::min<std::size_t>(2, payload.size())));
            // Continuation frames have opcode 0, so the type of a fragmented message is the one
            // its first frame gave.
            if (opcode != 0)
                firstOpcode = opcode;
            assembled += payload;
            if (b0 & 0x80) {
                complete = true;
                consumed = pos;
                break;
            }
        }
        if (!complete) {
            // Only the bytes up to `consumed` go. A frame of 5,000 bytes of which 1,000 have come
            // stays in the buffer and is read again from its header on the next call.
            c.input.erase(0, consumed);
            return replies;
        }
        c.input.erase(0, consumed);
        // Text messages without an id are dropped uncounted, since they answer no request. The
        // test is a plain substring search, not a JSON parse.
        if (firstOpcode == 0x1 && assembled.find("\"id\":") != std::string::npos) {
            ++replies;
            if (texts)
                texts->push_back(std::move(assembled));
        }
    }
}

// Blocks until a reply is there and returns the first one. Further replies taken in the same pass
// are dropped, so callers keep just one request open on the connection.
std::string awaitOneReply(Connection& c) {
    std::vector<std::string> texts;
    while (texts.empty()) {
        // Buffered input is looked at before reading: a blocking recv for a reply that has already
        // arrived would wait for bytes that may not come.
        if (takeReplies(c, &texts) == 0)
            readMore(c, true);
    }
    return texts.front();
}

Connection open(int port) {
    Connection c;
    c.fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (c.fd < 0)
        fail("socket");
    // Without TCP_NODELAY the kernel could hold back small frames to merge them, and that delay
    // would show up in the latencies.
    const int one = 1;
    ::setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(c.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        fail("connect");
    writeAll(c.fd, "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                       "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    std::size_t end;
    while ((end = c.input.find("\r\n\r\n")) == std::string::npos)
        readMore(c, true);
    if (c.input.compare(0, 12, "HTTP/1.1 101") != 0)
        fail("upgrade refused: " + c.input.substr(0, c.input.find("\r\n")));
    // Only the response header is removed; bytes behind it may already be the first frames.
    c.input.erase(0, end + 4);
    return c;
}

// `params` must be finished JSON text. The other parts are pasted in between quotes without
// escaping, so they must hold no quotes or backslashes.
std::string request(const std::string& id, const std::string& token, const std::string& action,
                    const std::string& params) {
    return R"({"id":")" + id + R"(","action":")" + action + R"(","token":")" + token + R"(","params":)" + params + "}";
}

// The lookups of the in-process benchmark: every seventh of the 2,000 sites.
std::string lookup(std::size_t n, const std::string& token) {
    // 7 and 2,000 share no factor, so 2,000 consecutive values of `n` reach each site once; n =
    // 300 gives 2100 % 2000 = site 100.
    const std::size_t site = (n * 7) % 2000;
    return request(std::to_string(n), token, "getEntriesForDomain",
                   R"({"domain":"www.example)" + std::to_string(site) + R"(.org"})");
}

// Sorts its own copy, so the caller's samples keep their order. With 1,000 samples, p = 0.99 reads
// index 990, and p = 1.0 is capped at index 999, the maximum.
double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

// The next connection, from `from` on, whose budget takes one more message and that has fewer
// than `depth` requests open; none (-1) when all are spent or full.
int nextReady(std::vector<Connection>& connections, std::size_t& from, std::size_t depth) {
    for (std::size_t tried = 0; tried < connections.size(); ++tried) {
        const std::size_t i = (from + tried) % connections.size();
        Connection& c = connections[i];
        if (c.sentAt.size() < depth && c.mayChargeOne()) {
            // The next search starts behind this connection, which spreads the load in turn.
            // `from` may equal the size here; the modulo above wraps it.
            from = i + 1;
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The caller makes sure that the budget allows the message. The time is taken before the frame is
// built and written, so the latency includes both.
void sendLookup(Connection& c, std::size_t n, const std::string& token) {
    c.budget -= 1;
    c.sentAt.push_back(Clock::now());
    writeAll(c.fd, frame(0x1, lookup(n, token)));
}

// Sends one request at a time over all connections together, each in turn. Waits for budget count
// in `seconds` and so lower req_per_s, but not in the latencies, whose clock starts at sendLookup.
// The reported reply_bytes is the size of the last reply.
void runLatency(std::vector<Connection>& connections, std::size_t requests, const std::string& token) {
    std::vector<double> latenciesMs;
    latenciesMs.reserve(requests);
    std::size_t from = 0;
    std::size_t replyChars = 0;
    const Clock::time_point start = Clock::now();
    for (std::size_t n = 0; n < requests; ++n) {
        int i;
        while ((i = nextReady(connections, from, 1)) < 0)
            ::usleep(1000);
        Connection& c = connections[static_cast<std::size_t>(i)];
        sendLookup(c, n, token);
        replyChars = awaitOneReply(c).size();
        latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - c.sentAt.front()).count());
        c.sentAt.pop_front();
    }
    const double seconds = secondsSince(start);
    std::printf(
        "mode=latency requests=%zu connections=%zu seconds=%.3f req_per_s=%.0f p50_ms=%.3f p90_ms=%.3f "
        "p99_ms=%.3f p999_ms=%.3f max_ms=%.3f reply_bytes=%zu\n",
        requests, connections.size(), seconds, static_cast<double>(requests) / seconds, percentile(latenciesMs, 0.50),
        percentile(latenciesMs, 0.90), percentile(latenciesMs, 0.99), percentile(latenciesMs, 0.999),
        percentile(latenciesMs, 1.0), replyChars);
}

// Keeps up to `window` requests open over all connections and collects replies through epoll. Each
// `sentAt` must be empty on entry, with no reply still due, or replies would be paired with the
// wrong send times.
void runPipelined(std::vector<Connection>& connections, std::size_t requests, std::size_t window,
                  const std::string& token) {
    const int poll = ::epoll_create1(0);
    if (poll < 0)
        fail("epoll_create1");
    for (std::size_t i = 0; i < connections.size(); ++i) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = i;
        if (::epoll_ctl(poll, EPOLL_CTL_ADD, connections[i].fd, &event) != 0)
            fail("epoll_ctl");
    }
    // Twice the even share, rounded up, so that connections with budget left can take over for
    // spent ones: a window of 64 on 10 connections gives 7 * 2 = 14.
    const std::size_t depth = std::max<std::size_t>(1, (window + connections.size() - 1) / connections.size() * 2);
    std::vector<double> latenciesMs;
    latenciesMs.reserve(requests);
    std::size_t sent = 0;
    std::size_t answered = 0;
    std::size_t open = 0;
    std::size_t from = 0;
    std::vector<epoll_event> events(256);
    const Clock::time_point start = Clock::now();
    while (answered < requests) {
        while (open < window && sent < requests) {
            const int i = nextReady(connections, from, depth);
            if (i < 0)
                break;
            sendLookup(connections[static_cast<std::size_t>(i)], sent++, token);
            ++open;
        }
        // With nothing open no reply can wake the loop, so it waits just 1 ms before trying the
        // budgets again.
        const int ready = ::epoll_wait(poll, events.data(), static_cast<int>(events.size()), open ? 1000 : 1);
        if (ready < 0 && errno != EINTR)
            fail("epoll_wait");
        for (int e = 0; e < ready; ++e) {
            Connection& c = connections[events[static_cast<std::size_t>(e)].data.u64];
            // Reads until the socket is empty. An interrupted read also ends the loop, but epoll
            // is level-triggered here and reports the remaining bytes again.
            while (readMore(c, false)) {
            }
            const int replies = takeReplies(c);
            // Replies taken in one batch share one arrival time.
            const Clock::time_point now = Clock::now();
            for (int r = 0; r < replies; ++r) {
                latenciesMs.push_back(std::chrono::duration<double, std::milli>(now - c.sentAt.front()).count());
                c.sentAt.pop_front();
            }
            answered += static_cast<std::size_t>(replies);
            open -= static_cast<std::size_t>(replies);
        }
    }
    const double seconds = secondsSince(start);
    ::close(poll);
    std::printf(
        "mode=pipelined requests=%zu connections=%zu window=%zu seconds=%.3f req_per_s=%.0f p50_ms=%.3f "
        "p99_ms=%.3f\n",
        requests, connections.size(), window, seconds, static_cast<double>(requests) / seconds,
        percentile(latenciesMs, 0.50), percentile(latenciesMs, 0.99));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr,
                     "usage: %s <port> <token> <password> latency|pipelined <requests> <connections> [window]\n",
                     argv[0]);
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const std::string token = argv[2];
    const std::string password = argv[3];
    const std::string mode = argv[4];
    const auto requests = static_cast<std::size_t>(std::atol(argv[5]));
    const auto count = static_cast<std::size_t>(std::atol(argv[6]));
    const auto window = static_cast<std::size_t>(argc > 7 ? std::atol(argv[7]) : 1);

    // The first connection unlocks the vault; the others, opened right after, are let in by that
    // unlock. They are opened one at a time: peers that have not shown the token yet get only a
    // few places.
    std::vector<Connection> connections;
    connections.reserve(count);
    connections.push_back(open(port));
    // Unlock and getState bypass sendLookup, so their cost is taken off the budget by hand and
    // they leave no entry in `sentAt`.
    writeAll(connections[0].fd, frame(0x1, request("u", token, "unlock", R"({"password":")" + password + R"("})")));
    connections[0].budget -= 1;
    const std::string unlocked = awaitOneReply(connections[0]);
    if (unlocked.find("\"success\":true") == std::string::npos) {
        std::fprintf(stderr, "bridge client: unlock failed: %s\n", unlocked.c_str());
        return 1;
    }
    while (connections.size() < count) {
        Connection c = open(port);
        writeAll(c.fd, frame(0x1, request("s", token, "getState", "{}")));
        c.budget -= 1;
        awaitOneReply(c);
        connections.push_back(std::move(c));
    }
    // Warm-up on every connection: the entry index is built by the first lookup.
    for (std::size_t i = 0; i < connections.size(); ++i) {
        sendLookup(connections[i], i, token);
        awaitOneReply(connections[i]);
        // awaitOneReply leaves `sentAt` alone. A leftover entry would make the connection look
        // busy to nextReady and give the first measured reply the warm-up's send time.
        connections[i].sentAt.clear();
    }
    std::printf("ready\n");
    // Into a pipe, stdout is buffered; without the flush the starting process might never see
    // "ready" while this one waits for its line.
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    // Anything other than "latency" runs the pipelined mode.
    if (mode == "latency")
        runLatency(connections, requests, token);
    else
        runPipelined(connections, requests, window, token);
    std::fflush(stdout);
    for (Connection& c : connections)
        ::close(c.fd);
    return 0;
}
