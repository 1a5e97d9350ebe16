// Tests of ConnectionServer with a protocol of lines: a request is a line,
// its answer "ok:" and the line; the request "hold" is answered only when
// the test lets it go, so that a connection stays in the middle of being
// answered. The clients are this process's own loopback connections.
#include "connection-server/connection_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "test-support/descriptor_limit.h"

namespace toolchain {

namespace {

// A server on a free port of 127.0.0.1, serving on its own thread.
class RunningServer {
 public:
  explicit RunningServer(ConnectionServer::Limits limits) : server_(protocol(), limits) {
    std::string error;
    port_ = server_.listen("127.0.0.1", 0, error);
    EXPECT_GT(port_, 0) << error;
    thread_ = std::thread([this] { server_.serve(); });
  }
  RunningServer(const RunningServer&) = delete;
  RunningServer& operator=(const RunningServer&) = delete;
  ~RunningServer() {
    release();
    server_.stop();
    thread_.join();
  }

  int port() const { return port_; }

  // Waits until `count` "hold" requests are being answered; false when they
  // are not within 20 seconds.
  bool waitForHeld(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return held_ >= count; });
  }
  // Lets every "hold" request be answered.
  void release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
  }

 private:
  ConnectionServer::Protocol protocol() {
    ConnectionServer::Protocol protocol;
    protocol.frame = [](std::string_view received) {
      ConnectionServer::Framing framing;
      const size_t newline = received.find('\n');
      if (newline != std::string_view::npos) {
        framing.kind = ConnectionServer::Framing::Kind::kRequest;
        framing.length = newline + 1;
      }
      return framing;
    };
    protocol.answer = [this](std::string_view request) {
      if (request == "hold\n") {
        std::unique_lock<std::mutex> lock(mutex_);
        ++held_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
      }
      if (request == "throw\n") throw std::runtime_error("no answer");
      if (request == "throw int\n") throw 7;
      return ConnectionServer::Reply{"ok:" + std::string(request), false};
    };
    protocol.failureAnswer = "failed\n";
    protocol.timeoutAnswer = "late\n";
    protocol.busyAnswer = "busy\n";
    return protocol;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  int held_ = 0;           // guarded by mutex_
  bool released_ = false;  // guarded by mutex_
  ConnectionServer server_;
  int port_ = -1;
  std::thread thread_;
};

// A client connection to 127.0.0.1:`port`.
class Client {
 public:
  explicit Client(int port) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    connected_ =
        fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  ~Client() {
    if (fd_ >= 0) close(fd_);
  }

  bool connected() const { return connected_; }
  void send(std::string_view bytes) {
    EXPECT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()))
        << bytes << ": " << std::strerror(errno);
  }
  // What arrives up to a newline, the server's close or `seconds`.
  std::string readLine(int seconds) {
    std::string got;
    while (got.empty() || got.back() != '\n') {
      pollfd wait{fd_, POLLIN, 0};
      if (poll(&wait, 1, seconds * 1000) <= 0) break;
      char c = 0;
      if (recv(fd_, &c, 1, 0) != 1) {
        closed_ = true;
        break;
      }
      got += c;
    }
    return got;
  }
  // True when the server closes the connection within `seconds` (what it
  // sends before is dropped).
  bool closesWithin(int seconds) {
    while (!closed_) {
      const std::string got = readLine(seconds);
      if (got.empty() && !closed_) return false;
    }
    return true;
  }
  // True when nothing has come and the connection is open.
  bool quiet() const {
    pollfd wait{fd_, POLLIN, 0};
    return poll(&wait, 1, 0) == 0;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
};

ConnectionServer::Limits patientLimits() {
  ConnectionServer::Limits limits;
  // Deadlines far beyond what the tests take, so that only the limits under
  // test close connections.
  limits.requestSeconds = 120;
  limits.writeSeconds = 120;
  return limits;
}

// An answer that throws, whatever it throws, is the failure answer, and the
// connection closes after it; the server goes on answering.
TEST(ConnectionServerTest, AnAnswerThatThrowsSendsTheFailureAnswerAndCloses) {
  RunningServer server(patientLimits());
  for (const char* request : {"throw\n", "throw int\n"}) {
    Client failing(server.port());
    failing.send(request);
    EXPECT_EQ(failing.readLine(20), "failed\n") << request;
    EXPECT_TRUE(failing.closesWithin(20)) << request;
  }
  Client next(server.port());
  next.send("search\n");
  EXPECT_EQ(next.readLine(20), "ok:search\n");
}

TEST(ConnectionServerTest, ManySlowConnectionsFromOneAddressLeaveRoomForANormalRequest) {
  // Both ends of every connection are in this process.
  constexpr int kSlow = 400;
  const DescriptorLimit limit(std::max<rlim_t>(DescriptorLimit::current(), rlim_t{4} * kSlow));
  if (DescriptorLimit::current() < rlim_t{2} * kSlow + 200) GTEST_SKIP() << "too few descriptors";
  RunningServer server(patientLimits());
  // Half of them send part of a request, half nothing; all from 127.0.0.1.
  std::vector<std::unique_ptr<Client>> slow;
  for (int i = 0; i < kSlow; ++i) {
    slow.push_back(std::make_unique<Client>(server.port()));
    ASSERT_TRUE(slow.back()->connected()) << i;
    if (i % 2 == 0) slow.back()->send("part of a req");
  }
  Client normal(server.port());
  normal.send("search\n");
  EXPECT_EQ(normal.readLine(20), "ok:search\n");
  // Every slow one is still held, none told the server is busy.
  int quiet = 0;
  for (const auto& client : slow) quiet += client->quiet() ? 1 : 0;
  EXPECT_EQ(quiet, kSlow);
}

TEST(ConnectionServerTest, AFullServerShedsTheLongestWaitingIdleConnectionNeverOneBeingAnswered) {
  ConnectionServer::Limits limits = patientLimits();
  limits.totalConnections = 4;
  limits.workers = 4;
  RunningServer server(limits);
  Client a(server.port());
  Client b(server.port());
  Client c(server.port());
  b.send("half a line");
  c.send("one\n");
  ASSERT_EQ(c.readLine(20), "ok:one\n");
  // a was accepted first, but its wait begins again with its answer: b has
  // waited longest now, then c, then a.
  a.send("two\n");
  ASSERT_EQ(a.readLine(20), "ok:two\n");
  Client d(server.port());
  Client e(server.port());  // the fifth: b makes room, told why
  e.send("three\n");
  EXPECT_EQ(e.readLine(20), "ok:three\n");
  EXPECT_EQ(b.readLine(20), "busy\n");
  EXPECT_TRUE(b.closesWithin(20));
  for (Client* kept : {&a, &c, &d}) {
    kept->send("still\n");
    EXPECT_EQ(kept->readLine(20), "ok:still\n");
  }

  // While all four are being answered, a newcomer is refused and none of
  // them is touched.
  for (Client* held : {&a, &c, &d, &e}) held->send("hold\n");
  ASSERT_TRUE(server.waitForHeld(4));
  Client f(server.port());
  EXPECT_EQ(f.readLine(20), "busy\n");
  EXPECT_TRUE(f.closesWithin(20));
  server.release();
  for (Client* held : {&a, &c, &d, &e}) EXPECT_EQ(held->readLine(20), "ok:hold\n");
  Client g(server.port());
  g.send("four\n");
  EXPECT_EQ(g.readLine(20), "ok:four\n");
}

TEST(ConnectionServerTest, OutOfDescriptorsTheServerShedsAnIdleConnectionOrRefusesAndGoesOn) {
  // A low limit, far above what the server's connections count would allow
  // here (the server keeps room for 192), so that it is the process that
  // runs out, as when other files are open.
  const DescriptorLimit limit(256);
  if (DescriptorLimit::current() != 256) GTEST_SKIP() << "the descriptor limit cannot be set";
  RunningServer server(patientLimits());
  auto a = std::make_unique<Client>(server.port());
  Client b(server.port());
  b.send("one\n");
  ASSERT_EQ(b.readLine(20), "ok:one\n");
  // Every free descriptor of the process taken, then one given back for a
  // new client: the server has none to accept it with.
  std::vector<int> filler;
  for (int fd = open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0;
       fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) {
    filler.push_back(fd);
  }
  ASSERT_FALSE(filler.empty());
  close(filler.back());
  filler.pop_back();
  Client c(server.port());
  ASSERT_TRUE(c.connected());
  c.send("two\n");
  // a, idle longest, gives up its descriptor.
  EXPECT_EQ(c.readLine(20), "ok:two\n");
  EXPECT_TRUE(a->closesWithin(20));
  b.send("three\n");
  EXPECT_EQ(b.readLine(20), "ok:three\n");

  // With every connection being answered, a newcomer is still accepted and
  // told the server is busy.
  b.send("hold\n");
  c.send("hold\n");
  ASSERT_TRUE(server.waitForHeld(2));
  a.reset();  // the one descriptor the newcomer's end takes
  Client d(server.port());
  ASSERT_TRUE(d.connected());
  EXPECT_EQ(d.readLine(20), "busy\n");
  EXPECT_TRUE(d.closesWithin(20));
  server.release();
  EXPECT_EQ(b.readLine(20), "ok:hold\n");
  EXPECT_EQ(c.readLine(20), "ok:hold\n");

  // With descriptors again, it accepts as before.
  for (int fd : filler) close(fd);
  Client e(server.port());
  e.send("four\n");
  EXPECT_EQ(e.readLine(20), "ok:four\n");
}

}  // namespace

}  // namespace toolchain
