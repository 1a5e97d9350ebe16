#include "connection-server/connection_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace toolchain {

namespace {

using Clock = std::chrono::steady_clock;

// How often the deadlines are looked at, at most.
constexpr auto kSweepInterval = std::chrono::milliseconds(100);
// How long, and how much, a connection closed after an answer is drained.
constexpr auto kDrainTime = std::chrono::seconds(1);
constexpr size_t kDrainBytes = 1 << 16;
// Bytes a connection may hold unframed: the protocol, which looks at every
// read, rejects long requests well before this; it guards against a
// protocol that never does.
constexpr size_t kMaxBufferedBytes = 1 << 20;
constexpr size_t kReadChunk = 1 << 14;
// Connections taken from the listening socket before the loop looks at the
// others again.
constexpr int kAcceptsPerWake = 64;
// Descriptors kept free of connections for everything else the process
// opens (the spare descriptor among them).
constexpr rlim_t kSpareDescriptors = 64;
constexpr uint64_t kListenId = 0;
constexpr uint64_t kWakeId = 1;

// A file descriptor that closes itself.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

enum class State { kReading, kWorking, kWriting, kDraining };

struct Connection {
  Descriptor socket;
  std::string in;   // received, not yet framed
  std::string out;  // the answer being sent
  size_t sent = 0;
  size_t drained = 0;
  State state = State::kReading;
  Clock::time_point deadline;
  bool closeAfter = false;
  // The connection's place in the list of idle ones while it waits for a
  // request or drains (`listed`).
  std::list<uint64_t>::iterator idleEntry;
  bool listed = false;
};

// True for the errors of accept() that concern only the connection being
// taken (Linux reports a new connection's pending network error there).
bool isConnectionError(int error) {
  switch (error) {
    case EINTR:
    case ECONNABORTED:
    case EPERM:
    case EPROTO:
    case ENOPROTOOPT:
    case ENETDOWN:
    case ENETUNREACH:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENONET:
    case EOPNOTSUPP:
      return true;
    default:
      return false;
  }
}

Descriptor openSpare() { return Descriptor(::open("/dev/null", O_RDONLY | O_CLOEXEC)); }

void wake(int fd) {
  const uint64_t one = 1;
  // A full counter already wakes the loop.
  [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
}

}  // namespace

struct ConnectionServer::Loop {
  explicit Loop(ConnectionServer& owner) : server(owner), epoll(epoll_create1(EPOLL_CLOEXEC)) {}

  void run();
  void startWorkers();
  void stopWorkers();
  void work();
  void acceptAll();
  bool connectionWaiting() const;
  void refuse(const Descriptor& socket);
  bool refuseWithSpare();
  void pauseAccepting();
  void resumeAccepting();
  void setState(uint64_t id, Connection& connection, State state);
  bool shedOldestIdle();
  void handle(uint64_t id, uint32_t events);
  void processInput(uint64_t id);
  void startWrite(uint64_t id, std::string bytes, bool close);
  void flush(uint64_t id);
  void takeAnswers();
  void sweep();
  void watch(uint64_t id, uint32_t events);
  void close(uint64_t id);
  Connection* find(uint64_t id) {
    auto found = connections.find(id);
    return found == connections.end() ? nullptr : &found->second;
  }

  ConnectionServer& server;
  Descriptor epoll;
  std::unordered_map<uint64_t, Connection> connections;
  // The connections waiting for a request (whole or part-sent) or draining,
  // in the order their waits began: the front is shed first.
  std::list<uint64_t> idle;
  // Closed to make room for accepting a connection to refuse when the
  // process is out of descriptors.
  Descriptor spare = openSpare();
  bool acceptPaused = false;
  std::vector<char> chunk = std::vector<char>(kReadChunk);
  uint64_t nextId = 2;
  Clock::time_point nextSweep;

  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::pair<uint64_t, std::string>> jobs;  // guarded by mutex
  std::deque<std::pair<uint64_t, Reply>> answers;     // guarded by mutex
  bool quitting = false;                              // guarded by mutex
  std::vector<std::thread> workers;
};

ConnectionServer::ConnectionServer(Protocol protocol, Limits limits)
    : protocol_(std::move(protocol)),
      limits_(limits),
      wake_fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

ConnectionServer::~ConnectionServer() {
  if (listen_fd_ >= 0) ::close(listen_fd_);
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

int ConnectionServer::listen(const std::string& address, int port, std::string& error) {
  sockaddr_storage storage{};
  socklen_t length = 0;
  std::string host = address;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
  if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(port));
    length = sizeof *v4;
  } else if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(port));
    length = sizeof *v6;
  } else {
    error = "not a numeric address";
    return -1;
  }
  Descriptor socket(::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (socket.get() < 0 || wake_fd_ < 0) {
    error = std::strerror(errno);
    return -1;
  }
  // SO_REUSEADDR lets a restarted server take its port out of TIME_WAIT; it
  // does not let two listeners share it (SO_REUSEPORT would, and is not set).
  const int on = 1;
  setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (storage.ss_family == AF_INET6)
    setsockopt(socket.get(), IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  if (::bind(socket.get(), reinterpret_cast<sockaddr*>(&storage), length) != 0 ||
      ::listen(socket.get(), limits_.backlog) != 0 ||
      getsockname(socket.get(), reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
    error = std::strerror(errno);
    return -1;
  }
  if (listen_fd_ >= 0) ::close(listen_fd_);
  listen_fd_ = socket.release();
  return ntohs(storage.ss_family == AF_INET ? v4->sin_port : v6->sin6_port);
}

void ConnectionServer::serve() {
  if (listen_fd_ < 0) return;
  // Stay below the process's descriptor limit, so that the connections
  // leave descriptors for the rest of the process (the files the answers
  // read) and a full server sheds or refuses connections by its own count;
  // accepting that fails for want of a descriptor all the same is met in
  // acceptAll.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    const rlim_t room = files.rlim_cur > 2 * kSpareDescriptors ? files.rlim_cur - kSpareDescriptors
                                                               : kSpareDescriptors;
    limits_.totalConnections =
        static_cast<int>(std::min<rlim_t>(static_cast<rlim_t>(limits_.totalConnections), room));
  }
  Loop loop(*this);
  loop.run();
}

void ConnectionServer::stop() {
  stopping_ = true;
  if (wake_fd_ >= 0) wake(wake_fd_);
}

void ConnectionServer::Loop::run() {
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = kListenId;
  epoll_ctl(epoll.get(), EPOLL_CTL_ADD, server.listen_fd_, &event);
  event.data.u64 = kWakeId;
  epoll_ctl(epoll.get(), EPOLL_CTL_ADD, server.wake_fd_, &event);
  startWorkers();
  std::vector<epoll_event> events(256);
  nextSweep = Clock::now() + kSweepInterval;
  while (!server.stopping_) {
    const auto untilSweep =
        std::chrono::duration_cast<std::chrono::milliseconds>(nextSweep - Clock::now());
    const int timeout = static_cast<int>(std::max<int64_t>(0, untilSweep.count()));
    const int count =
        epoll_wait(epoll.get(), events.data(), static_cast<int>(events.size()), timeout);
    for (int i = 0; i < count; ++i) {
      const uint64_t id = events[static_cast<size_t>(i)].data.u64;
      if (id == kListenId) {
        acceptAll();
      } else if (id == kWakeId) {
        uint64_t value = 0;
        [[maybe_unused]] const ssize_t got = ::read(server.wake_fd_, &value, sizeof value);
        takeAnswers();
      } else {
        handle(id, events[static_cast<size_t>(i)].events);
      }
    }
    if (Clock::now() >= nextSweep) {
      sweep();
      nextSweep = Clock::now() + kSweepInterval;
    }
  }
  stopWorkers();
  connections.clear();
}

void ConnectionServer::Loop::startWorkers() {
  for (int i = 0; i < std::max(1, server.limits_.workers); ++i)
    workers.emplace_back([this] { work(); });
}

void ConnectionServer::Loop::stopWorkers() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    quitting = true;
  }
  ready.notify_all();
  for (std::thread& worker : workers) worker.join();
}

void ConnectionServer::Loop::work() {
  for (;;) {
    std::pair<uint64_t, std::string> job;
    {
      std::unique_lock<std::mutex> lock(mutex);
      ready.wait(lock, [this] { return quitting || !jobs.empty(); });
      if (quitting) return;
      job = std::move(jobs.front());
      jobs.pop_front();
    }
    Reply reply;
    try {
      reply = server.protocol_.answer(job.second);
    } catch (...) {
      // No answer of its own can be made: the prepared failure answer is
      // sent, and the connection closed after it. Only when even its copy
      // cannot be made is the connection closed without one.
      try {
        reply = Reply{server.protocol_.failureAnswer, true};
      } catch (...) {
        reply = Reply{"", true};
      }
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      answers.emplace_back(job.first, std::move(reply));
    }
    wake(server.wake_fd_);
  }
}

void ConnectionServer::Loop::acceptAll() {
  const Limits& limits = server.limits_;
  for (int taken = 0; taken < kAcceptsPerWake; ++taken) {
    Descriptor socket(accept4(server.listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (socket.get() < 0) {
      const int error = errno;
      if (error == EAGAIN || error == EWOULDBLOCK) return;
      if (isConnectionError(error)) continue;
      if (error == EMFILE || error == ENFILE) {
        // accept() wants a descriptor before it looks for a connection, so
        // this says nothing of one waiting: only one that waits is worth a
        // descriptor. An idle connection gives up its own, else the newcomer
        // is told the server is busy.
        if (!connectionWaiting()) return;
        if (shedOldestIdle() || refuseWithSpare()) continue;
      }
      // Failing that, or on any other error, the listening socket rests
      // until the next sweep rather than waking the loop again at once.
      pauseAccepting();
      return;
    }
    if (static_cast<int>(connections.size()) >= limits.totalConnections && !shedOldestIdle()) {
      refuse(socket);
      continue;
    }
    const int on = 1;
    setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const uint64_t id = nextId++;
    Connection& connection = connections[id];
    connection.socket = std::move(socket);
    connection.deadline = Clock::now() + std::chrono::seconds(limits.requestSeconds);
    setState(id, connection, State::kReading);
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.u64 = id;
    epoll_ctl(epoll.get(), EPOLL_CTL_ADD, connection.socket.get(), &event);
  }
}

bool ConnectionServer::Loop::connectionWaiting() const {
  pollfd listening{server.listen_fd_, POLLIN, 0};
  return poll(&listening, 1, 0) == 1 && (listening.revents & POLLIN) != 0;
}

void ConnectionServer::Loop::refuse(const Descriptor& socket) {
  const std::string& busy = server.protocol_.busyAnswer;
  [[maybe_unused]] const ssize_t sent =
      send(socket.get(), busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

bool ConnectionServer::Loop::refuseWithSpare() {
  if (spare.get() < 0) return false;
  spare.reset();
  bool refused = false;
  {
    const Descriptor socket(
        accept4(server.listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (socket.get() >= 0) {
      refuse(socket);
      refused = true;
    }
  }
  spare = openSpare();
  return refused;
}

void ConnectionServer::Loop::pauseAccepting() {
  if (acceptPaused) return;
  epoll_event event{};
  event.data.u64 = kListenId;
  epoll_ctl(epoll.get(), EPOLL_CTL_MOD, server.listen_fd_, &event);
  acceptPaused = true;
}

void ConnectionServer::Loop::resumeAccepting() {
  if (spare.get() < 0) spare = openSpare();
  if (!acceptPaused) return;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = kListenId;
  epoll_ctl(epoll.get(), EPOLL_CTL_MOD, server.listen_fd_, &event);
  acceptPaused = false;
}

void ConnectionServer::Loop::setState(uint64_t id, Connection& connection, State state) {
  if (connection.listed) {
    idle.erase(connection.idleEntry);
    connection.listed = false;
  }
  if (state == State::kReading || state == State::kDraining) {
    connection.idleEntry = idle.insert(idle.end(), id);
    connection.listed = true;
  }
  connection.state = state;
}

bool ConnectionServer::Loop::shedOldestIdle() {
  if (idle.empty()) return false;
  const uint64_t id = idle.front();
  const Connection* connection = find(id);
  // A client whose request had begun to come learns why it goes unanswered.
  if (connection != nullptr && connection->state == State::kReading && !connection->in.empty()) {
    refuse(connection->socket);
  }
  close(id);
  return true;
}

void ConnectionServer::Loop::watch(uint64_t id, uint32_t events) {
  Connection* connection = find(id);
  if (connection == nullptr) return;
  epoll_event event{};
  event.events = events;
  event.data.u64 = id;
  epoll_ctl(epoll.get(), EPOLL_CTL_MOD, connection->socket.get(), &event);
}

void ConnectionServer::Loop::close(uint64_t id) {
  auto found = connections.find(id);
  if (found == connections.end()) return;
  epoll_ctl(epoll.get(), EPOLL_CTL_DEL, found->second.socket.get(), nullptr);
  if (found->second.listed) idle.erase(found->second.idleEntry);
  connections.erase(found);
}

void ConnectionServer::Loop::handle(uint64_t id, uint32_t events) {
  Connection* connection = find(id);
  if (connection == nullptr) return;
  if (connection->state == State::kWriting && (events & EPOLLOUT) != 0) {
    flush(id);
    return;
  }
  if ((connection->state == State::kReading || connection->state == State::kDraining) &&
      (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0) {
    for (;;) {
      const ssize_t got = recv(connection->socket.get(), chunk.data(), chunk.size(), 0);
      if (got > 0) {
        if (connection->state == State::kDraining) {
          connection->drained += static_cast<size_t>(got);
          if (connection->drained > kDrainBytes) {
            close(id);
            return;
          }
        } else {
          connection->in.append(chunk.data(), static_cast<size_t>(got));
          if (connection->in.size() > kMaxBufferedBytes) {
            close(id);
            return;
          }
          // The protocol looks at every read, so a connection holds no more
          // than a request may grow to, plus one read; the rest waits in the
          // socket (epoll reports it again).
          break;
        }
        continue;
      }
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (got < 0 && errno == EINTR) continue;
      // The client has closed (or the connection failed): what it sent whole
      // is still answered when the client only closed its sending side.
      if (connection->state == State::kReading && got == 0 && !connection->in.empty()) {
        connection->closeAfter = true;
        break;
      }
      close(id);
      return;
    }
    if (connection->state == State::kReading) processInput(id);
    return;
  }
  if ((events & (EPOLLHUP | EPOLLERR)) != 0) close(id);
}

void ConnectionServer::Loop::processInput(uint64_t id) {
  Connection* connection = find(id);
  if (connection == nullptr || connection->state != State::kReading || connection->in.empty()) {
    return;
  }
  Framing framing = server.protocol_.frame(connection->in);
  switch (framing.kind) {
    case Framing::Kind::kIncomplete:
      if (connection->closeAfter) close(id);  // the client closed mid-request
      return;
    case Framing::Kind::kReject:
      startWrite(id, std::move(framing.answer), true);
      return;
    case Framing::Kind::kRequest: {
      std::string request = connection->in.substr(0, framing.length);
      connection->in.erase(0, framing.length);
      setState(id, *connection, State::kWorking);
      watch(id, 0);
      {
        std::lock_guard<std::mutex> lock(mutex);
        jobs.emplace_back(id, std::move(request));
      }
      ready.notify_one();
      return;
    }
  }
}

void ConnectionServer::Loop::startWrite(uint64_t id, std::string bytes, bool close) {
  Connection* connection = find(id);
  if (connection == nullptr) return;
  connection->out = std::move(bytes);
  connection->sent = 0;
  connection->closeAfter = connection->closeAfter || close;
  setState(id, *connection, State::kWriting);
  connection->deadline = Clock::now() + std::chrono::seconds(server.limits_.writeSeconds);
  flush(id);
}

void ConnectionServer::Loop::flush(uint64_t id) {
  Connection* connection = find(id);
  if (connection == nullptr) return;
  while (connection->sent < connection->out.size()) {
    const ssize_t sent = send(connection->socket.get(), connection->out.data() + connection->sent,
                              connection->out.size() - connection->sent, MSG_NOSIGNAL);
    if (sent > 0) {
      connection->sent += static_cast<size_t>(sent);
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      watch(id, EPOLLOUT);
      return;
    } else {
      close(id);
      return;
    }
  }
  connection->out.clear();
  connection->out.shrink_to_fit();
  if (connection->closeAfter && connection->in.empty()) {
    // Nothing unread: the close cannot reset the answer away.
    close(id);
    return;
  }
  if (connection->closeAfter) {
    // Shut the sending side and read what the client still sends for a
    // moment: closing with unread bytes would reset the connection and
    // could discard the answer before the client reads it.
    shutdown(connection->socket.get(), SHUT_WR);
    connection->in.clear();
    setState(id, *connection, State::kDraining);
    connection->deadline = Clock::now() + kDrainTime;
    watch(id, EPOLLIN | EPOLLRDHUP);
    return;
  }
  setState(id, *connection, State::kReading);
  connection->deadline = Clock::now() + std::chrono::seconds(server.limits_.requestSeconds);
  watch(id, EPOLLIN | EPOLLRDHUP);
  processInput(id);  // a request sent behind the last one
}

void ConnectionServer::Loop::takeAnswers() {
  std::deque<std::pair<uint64_t, Reply>> taken;
  {
    std::lock_guard<std::mutex> lock(mutex);
    taken.swap(answers);
  }
  for (auto& [id, reply] : taken) {
    Connection* connection = find(id);
    if (connection == nullptr || connection->state != State::kWorking) continue;
    if (reply.bytes.empty()) {
      close(id);
      continue;
    }
    startWrite(id, std::move(reply.bytes), reply.close);
  }
}

void ConnectionServer::Loop::sweep() {
  resumeAccepting();
  const Clock::time_point now = Clock::now();
  std::vector<uint64_t> late;
  for (const auto& [id, connection] : connections) {
    if (connection.state != State::kWorking && connection.deadline <= now) late.push_back(id);
  }
  for (uint64_t id : late) {
    Connection* connection = find(id);
    if (connection->state == State::kReading && !connection->in.empty()) {
      startWrite(id, server.protocol_.timeoutAnswer, true);
    } else {
      close(id);
    }
  }
}

}  // namespace toolchain
