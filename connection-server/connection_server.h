// ConnectionServer is a TCP server for a request-answer protocol, such as
// HTTP/1.1 with keep-alive, that stays answerable whatever its clients do.
// One thread waits on every connection at once (epoll): it reads what
// clients send, asks the protocol after every piece whether a whole request
// has come, and hands whole requests to a few worker threads, which compute
// the answers. A client that sends slowly or not at all therefore holds a
// connection but never a worker, and what a connection may hold is bounded:
//
//   - a request must arrive whole within `requestSeconds` of the connection
//     being accepted (or of the previous answer being sent, for the next
//     request on a kept-alive connection); a connection that has sent part
//     of a request by then gets the protocol's timeout answer and is
//     closed, an idle one is closed;
//   - an answer must be taken by the client within `writeSeconds`;
//   - a connection holds at most what the protocol lets a request grow to
//     plus one read (16 KiB) of bytes not yet framed, and never more than
//     1 MiB whatever the protocol says; nothing is read from it while its
//     request is being answered.
//
// The server holds at most `totalConnections` connections (fewer when the
// process may open fewer descriptors: 64 are kept for everything else).
// No count is kept per client address: every local client shares one, so
// such a count would let one local program lock the user out. Instead a
// newcomer is always taken while some connection is idle (waiting for a
// request, whole or part-sent, or closing): when the server is full, or
// accepting fails for want of descriptors, the connection that has waited
// longest is shed (closed; one that had sent part of a request gets the
// busy answer first). A connection whose request is being answered or whose
// answer is being sent is never shed; when every connection is such, the
// newcomer gets the protocol's busy answer and is closed (a spare
// descriptor is kept to accept it with). Answers go out in one write where
// the socket takes them, with Nagle's delay off, and a connection that is
// closed after an answer is shut down for writing and drained briefly, so
// that the client reads the answer before the close.
#ifndef PLATFORM_CONNECTION_SERVER_H_
#define PLATFORM_CONNECTION_SERVER_H_

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace toolchain {

class ConnectionServer {
 public:
  // What the protocol makes of the bytes a connection has sent so far.
  struct Framing {
    enum class Kind { kIncomplete, kRequest, kReject };
    Kind kind = Kind::kIncomplete;
    size_t length = 0;   // kRequest: the request's bytes at the front
    std::string answer;  // kReject: sent before the connection is closed
  };

  // A worker's answer to one request.
  struct Reply {
    std::string bytes;
    bool close = false;  // close the connection after sending it
  };

  struct Protocol {
    // Called on the waiting thread with the bytes received and not yet
    // taken; must be quick.
    std::function<Framing(std::string_view received)> frame;
    // Called on a worker thread with the request's bytes.
    std::function<Reply(std::string_view request)> answer;
    // Sent to a client whose request did not come whole in time.
    std::string timeoutAnswer;
    // Sent, and the connection closed, when `answer` throws: the client
    // learns that the server failed instead of seeing its connection close
    // without a word.
    std::string failureAnswer;
    // Sent to a newcomer when the server is full of connections being
    // answered, and to a part-sent request that is shed for a newcomer.
    std::string busyAnswer;
  };

  struct Limits {
    int workers = 4;
    int requestSeconds = 5;
    int writeSeconds = 5;
    int totalConnections = 1024;
    int backlog = 1024;
  };

  ConnectionServer(Protocol protocol, Limits limits);
  ConnectionServer(const ConnectionServer&) = delete;
  ConnectionServer& operator=(const ConnectionServer&) = delete;
  ~ConnectionServer();

  // Listens on the numeric address `address` (IPv4 or IPv6) and `port` (0:
  // any free one), without sharing the port with another listener. Returns
  // the port, or -1 with `error` set to the reason (the text of errno, or
  // "not a numeric address").
  int listen(const std::string& address, int port, std::string& error);

  // Serves connections until stop() is called (from any thread, also
  // before serve()).
  void serve();
  void stop();

 private:
  struct Loop;
  Protocol protocol_;
  Limits limits_;
  int listen_fd_ = -1;
  int wake_fd_ = -1;
  std::atomic<bool> stopping_{false};
};

}  // namespace toolchain

#endif  // PLATFORM_CONNECTION_SERVER_H_
