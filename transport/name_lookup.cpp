/*
 * Resolves host names through getaddrinfo_a and asks for the answer from a timer, so the event
 * loop keeps turning. The resolver works on a heap block that has to outlive its work; a lookup
 * destroyed too early moves the block to a shared list, which the constructor of a later lookup
 * sweeps. A null ar_name marks a request that never started, and poll() and the destructor test it
 * before asking the resolver anything.
 */
#include "transport/name_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstring>
#include <vector>

#include "toolkit/dotted_address.h"

namespace {

// How often a running lookup is asked for its answer.
constexpr int kPollMs = 10;

}  // namespace

struct NameLookup::Request {
    QByteArray host;
    QByteArray service;
    addrinfo hints{};
    gaicb block{};

    ~Request() {
        if (block.ar_result) {
            ::freeaddrinfo(block.ar_result);
        }
    }
    bool running() { return ::gai_error(&block) == EAI_INPROGRESS; }
};

namespace {

// Lookups given up while the resolver still worked on them: their blocks stay until it is
// done with them.
std::vector<std::unique_ptr<NameLookup::Request>>& abandonedLookups() {
    static std::vector<std::unique_ptr<NameLookup::Request>> requests;
    return requests;
}

void forgetFinishedAbandoned() {
    auto& requests = abandonedLookups();
    for (auto it = requests.begin(); it != requests.end();) {
        // erase() returns the element after the removed one, so the step forward is taken only for
        // a request that stays.
        it = (*it)->running() ? it + 1 : requests.erase(it);
    }
}

}  // namespace

bool parseDottedIpv4(const QByteArray& text, SocketAddress* address, int port) {
    const DottedAddress read = readDottedAddress(text);
    if (!read.valid()) {
        return false;
    }
    *address = {};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address->address);
    v4->sin_family = AF_INET;
    // Port and address are stored in network byte order: port 80 becomes the bytes 00 50, whatever
    // the host's own order.
    v4->sin_port = htons(static_cast<quint16>(port));
    v4->sin_addr.s_addr = htonl(read.value);
    address->size = sizeof(sockaddr_in);
    return true;
}

NameLookup::NameLookup(const QByteArray& host, int port,
                       std::function<void(const QList<SocketAddress>&)> done)
    : m_request(std::make_unique<Request>()), m_done(std::move(done)) {
    forgetFinishedAbandoned();
    Request& r = *m_request;
    r.host = host;
    r.service = QByteArray::number(port);
    r.hints.ai_family = AF_UNSPEC;
    r.hints.ai_socktype = SOCK_STREAM;
    r.hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
    // The block only points into the request's own strings and hints, so these must stay unchanged
    // and in place while the resolver runs.
    r.block.ar_name = r.host.constData();
    r.block.ar_service = r.service.constData();
    r.block.ar_request = &r.hints;
    gaicb* list[] = {&r.block};
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &NameLookup::poll);
    if (::getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0) {
        // Reported from the loop, as an answer would be.
        m_poll.setInterval(0);
        // With ar_name null again, the first poll() skips the resolver and hands an empty list to
        // the handler.
        r.block = {};
    }
    m_poll.start();
}

NameLookup::~NameLookup() {
    // EAI_NOTCANCELED means the resolver is still using the block, so freeing it now would pull
    // memory from under it. A request that is finished or was cancelled in time is freed with this
    // object.
    if (m_request->block.ar_name && m_request->running() &&
        ::gai_cancel(&m_request->block) == EAI_NOTCANCELED) {
        abandonedLookups().push_back(std::move(m_request));
    }
}

void NameLookup::poll() {
    Request& r = *m_request;
    if (r.block.ar_name && r.running()) {
        return;
    }
    // Stopped before the handler is called, so an event loop run inside it cannot deliver the
    // answer a second time.
    m_poll.stop();
    QList<SocketAddress> found;
    if (r.block.ar_name && ::gai_error(&r.block) == 0) {
        for (const addrinfo* a = r.block.ar_result; a; a = a->ai_next) {
            if ((a->ai_family == AF_INET || a->ai_family == AF_INET6) &&
                a->ai_addrlen <= sizeof(sockaddr_storage)) {
                SocketAddress address;
                std::memcpy(&address.address, a->ai_addr, a->ai_addrlen);
                address.size = a->ai_addrlen;
                found.append(address);
            }
        }
    }
    // The handler may end this lookup; nothing of it is used after the call.
    const auto done = m_done;
    done(found);
}
