/*
 * Answers list requests over UDP with records made up from their index. m_loop hands a datagram to
 * Answer, which unmasks and logs it, works out how many records the asked range holds, and sends a
 * masked head followed by the masked records. The options disturb this with a stale head, a lost
 * record, split records or a second socket, and two flags limit the loss and the second socket to
 * once per Start. The request log is shared with the test's thread under m_lock.
 */
#include "framework/Framework.h"

#include "tests/peers/NlxUdpServer.h"

#include "protocol/ByteReader.h"
#include "tests/peers/WireBuilder.h"

#include <cstdio>
#include <cstring>

namespace {

// XOR undoes itself, so the same call masks and unmasks. In a head, byte 13 is left out and then
// holds the mask in clear, where the receiver finds it; such a datagram must have at least 14
// bytes.
std::vector<uint8_t> Masked(std::vector<uint8_t> bytes, uint8_t mask, bool head)
{
    for (size_t i = 0; i < bytes.size(); ++i)
        if (!head || i != 13)
            bytes[i] ^= mask;
    if (head)
        bytes[13] = mask;
    return bytes;
}

std::vector<uint8_t> Head(uint32_t total, uint32_t start, uint32_t count)
{
    CWireBuilder b;
    // The fields add up to 40 bytes, with the zero byte at offset 13 keeping the place of the
    // mask. 580 is the sum of the field widths in Record.
    b.LE32(0xFFFFFFFF).LE32(0).LE32(0xFFFFFFFF).U8(32).U8(0).U16(0).LE32(0).LE32(580).LE32(total).LE32(start)
        .LE32(count).LE32(0);
    return b.bytes();
}

std::vector<uint8_t> Record(int index, const std::string& identifier)
{
    char name[32], serial[32], mac[32], address[32];
    std::snprintf(name, sizeof(name), "DVR-%03d", index);
    std::snprintf(serial, sizeof(serial), "SN%05d", index);
    // The index is spread over two bytes, so records past 255 stay distinct: 258 ends in 01:02
    // here and in 1.2 in the address.
    std::snprintf(mac, sizeof(mac), "00:1A:2B:00:%02X:%02X", (index >> 8) & 0xFF, index & 0xFF);
    std::snprintf(address, sizeof(address), "10.2.%d.%d", (index >> 8) & 0xFF, index & 0xFF);
    CWireBuilder b;
    b.Text(identifier, 68).Text("MORRIX", 16).Text("", 128).Text(name, 256).Text(serial, 32).Text(mac, 24)
        .Text(address, 24).LE32(1000 + index).LE32(0).LE32(0).LE32(0).Text("", 16);
    return b.bytes();
}

}  // namespace

CNlxUdpServer::~CNlxUdpServer() { Stop(); }

bool CNlxUdpServer::Start(const tagNlxUdpOptions& options)
{
    m_options = options;
    m_bDropped = false;
    m_bStrangerSent = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_requests.clear();
    }
    m_hSocket = CUdpLoop::Bind("127.0.0.1", 0);
    if (m_hSocket == INVALID_SOCKET) {
        Stop();
        return false;
    }
    m_nPort = CUdpLoop::BoundPort(m_hSocket);
    return m_loop.Start(m_hSocket,
                        [this](const uint8_t* data, int n, const sockaddr_in& from, int) { Answer(data, n, from); });
}

void CNlxUdpServer::Stop()
{
    // The loop is stopped before the socket is closed, because Answer sends through that same
    // socket.
    m_loop.Stop();
    if (m_hSocket != INVALID_SOCKET)
        closesocket(m_hSocket);
    m_hSocket = INVALID_SOCKET;
}

std::vector<tagNlxUdpRequest> CNlxUdpServer::Requests()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
}

void CNlxUdpServer::Send(const std::vector<uint8_t>& datagram, const sockaddr_in& to)
{
    sendto(m_hSocket, reinterpret_cast<const char*>(datagram.data()), static_cast<int>(datagram.size()), 0,
           reinterpret_cast<const sockaddr*>(&to), sizeof(to));
}

void CNlxUdpServer::SendAsStranger(const sockaddr_in& to)
{
    // Bound to another loopback address, so the source of these datagrams differs from the server
    // the client asked.
    SOCKET stranger = CUdpLoop::Bind("127.0.0.2", 0);
    if (stranger == INVALID_SOCKET)
        return;
    const uint8_t mask = 0x5C;
    std::vector<std::vector<uint8_t>> datagrams = {Masked(Head(3, 0, 3), mask, true)};
    for (int i = 0; i < 3; ++i)
        datagrams.push_back(Masked(Record(900 + i, "INTRUDER"), mask, false));
    for (const std::vector<uint8_t>& d : datagrams)
        sendto(stranger, reinterpret_cast<const char*>(d.data()), static_cast<int>(d.size()), 0,
               reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    closesocket(stranger);
}

void CNlxUdpServer::Answer(const uint8_t* data, int n, const sockaddr_in& to)
{
    tagNlxUdpRequest req;
    req.size = static_cast<size_t>(n);
    // A request needs the 40-byte head and the 68-byte identifier. Anything shorter is neither
    // logged nor answered, which also keeps the reads at 13 and 40 in bounds.
    if (n < 40 + 68)
        return;
    std::vector<uint8_t> plain(data, data + n);
    const uint8_t requestMask = plain[13];
    plain = Masked(plain, requestMask, true);
    // The head's words, read here by their places rather than by the
    // client's own decoder, so that a wrong layout shows.
    CByteReader head(plain.data(), plain.size());
    head.Seek(4);
    head.GetLE32(req.modelWord);
    head.Seek(12);
    head.GetU8(req.kind);
    head.Seek(16);
    head.GetLE32(req.fieldBits);
    head.GetLE32(req.bodyLength);
    head.Seek(28);
    head.GetLE32(req.start);
    head.GetLE32(req.count);
    // An identifier that fills its field has no ending zero, so the search stops at 68 bytes.
    req.identifier.assign(reinterpret_cast<const char*>(&plain[40]), strnlen(reinterpret_cast<const char*>(&plain[40]), 68));
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_requests.push_back(req);
    }

    const int total = m_options.total;
    // With 10 records in total, a request for 5 from index 8 gets 2. A start past the end gives a
    // negative number, raised to 0 below, so only a head goes out.
    int sent = total - static_cast<int>(req.start);
    if (sent > static_cast<int>(req.count))
        sent = static_cast<int>(req.count);
    if (sent < 0 || (m_options.emptyFrom >= 0 && static_cast<int>(req.start) >= m_options.emptyFrom))
        sent = 0;
    // Each answer gets a new mask from 1 to 250: 33 is followed by 34, and 250 by 1. It is never
    // 0, which would leave the bytes unmasked.
    m_nMask = static_cast<uint8_t>(m_nMask % 250 + 1);
    if (m_options.strangerFirst && !m_bStrangerSent) {
        m_bStrangerSent = true;
        SendAsStranger(to);
    }
    if (m_options.staleHead)
        Send(Masked(Head(total, req.start + 1, 1), m_nMask, true), to);
    Send(Masked(Head(total, req.start, sent), m_nMask, true), to);
    for (int i = 0; i < sent; ++i) {
        // The head already sent still counts this record, so the client is left one short; asking
        // again brings it, as the flag is now set.
        if (!m_bDropped && static_cast<int>(req.start) + i == m_options.dropRecord) {
            m_bDropped = true;  // lost on the way
            continue;
        }
        const std::vector<uint8_t> record = Masked(Record(static_cast<int>(req.start) + i, req.identifier), m_nMask, false);
        if (m_options.splitAt > 0) {
            // The cut must lie within the record's length.
            Send(std::vector<uint8_t>(record.begin(), record.begin() + m_options.splitAt), to);
            Send(std::vector<uint8_t>(record.begin() + m_options.splitAt, record.end()), to);
        } else {
            Send(record, to);
        }
    }
}
