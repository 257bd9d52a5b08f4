/*
 * Checks the simulated recorder from the client's side of a real loopback socket. Each test
 * scripts the simulator, starts it, then connects a small blocking client to the port it chose and
 * compares the bytes that come back with messages built by hand. The script is filled in before
 * Start, so the connection is served under settled settings. The client is declared after the
 * simulator and so closes its socket first.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"

#include "peers/RecorderSim.h"
#include "peers/WireBuilder.h"

#include <vector>

namespace {

// A plain blocking client, independent of the library's clients.
class CPlainClient {
public:
    explicit CPlainClient(int port)
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in peer = {};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(static_cast<u_short>(port));
        peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Milliseconds; when they run out recv fails, so a silent simulator gives a short read
        // instead of blocking the test forever.
        DWORD timeout = 20000;  // a hang guard
        setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
        m_connected = connect(m_socket, reinterpret_cast<sockaddr*>(&peer), sizeof(peer)) == 0;
    }
    ~CPlainClient()
    {
        closesocket(m_socket);
        WSACleanup();
    }
    bool connected() const { return m_connected; }
    bool Send(const std::vector<uint8_t>& bytes)
    {
        return send(m_socket, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 0) ==
               static_cast<int>(bytes.size());
    }
    // One whole message, or an empty vector when the connection ends first.
    std::vector<uint8_t> ReadMessage()
    {
        std::vector<uint8_t> head = ReadExactly(8);
        if (head.size() != 8)
            return {};
        // The length is big-endian and counts only the body: bytes 00 00 00 20 mean 32 more bytes.
        // The casts keep a high byte of 0x80 or more from shifting into the sign bit of an int.
        const uint32_t length = (uint32_t(head[4]) << 24) | (uint32_t(head[5]) << 16) | (head[6] << 8) | head[7];
        std::vector<uint8_t> body = ReadExactly(length);
        if (body.size() != length)
            return {};
        head.insert(head.end(), body.begin(), body.end());
        return head;
    }
    // TCP may deliver a message in pieces, so this loops until n bytes are in. On close, error or
    // timeout it returns what had arrived, and callers detect that by the size.
    std::vector<uint8_t> ReadExactly(size_t n)
    {
        std::vector<uint8_t> out(n);
        size_t got = 0;
        while (got < n) {
            const int r = recv(m_socket, reinterpret_cast<char*>(out.data() + got), static_cast<int>(n - got), 0);
            if (r <= 0)
                break;
            got += static_cast<size_t>(r);
        }
        out.resize(got);
        return out;
    }

private:
    SOCKET m_socket;
    bool m_connected = false;
};

std::vector<uint8_t> LoginRequest(uint16_t command)
{
    return CWireBuilder().U16(command).U16(0).U32(32).Fill(0xAB, 32).bytes();
}

TEST(RecorderSim, AnswersLoginsAsScripted)
{
    CRecorderSim sim;
    sim.Script().loginStatus = ST_AUTH_FAILED;
    sim.Script().timeZone = 21;
    ASSERT_TRUE(sim.Start());
    ASSERT_NE(sim.Port(), 0);
    CPlainClient client(sim.Port());
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.Send(LoginRequest(REQ_PB_LOGIN)));
    // A refused login still carries its 4-byte body: the scripted time zone 21, then the default
    // dstFlag 1.
    EXPECT_EQ(client.ReadMessage(), CWireBuilder().U16(0x4101).U16(0xF301).U32(4).U16(21).U16(1).bytes());
    ASSERT_TRUE(sim.WaitForRequest(REQ_PB_LOGIN));
    const std::vector<tagSimRequest> requests = sim.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, std::vector<uint8_t>(32, 0xAB));
}

TEST(RecorderSim, SendsFramesForAcceptedService)
{
    CRecorderSim sim;
    sim.Script().framesPerService = 2;
    sim.Script().splitSends = true;
    ASSERT_TRUE(sim.Start());
    CPlainClient client(sim.Port());
    // The body length 20 is 4 + 2 + 2 + 12 bytes.
    ASSERT_TRUE(client.Send(CWireBuilder().U16(REQ_ADD_SERVICE).U16(0).U32(20).U32(1).U16(0x0C03).U16(12).Fill(0, 12).bytes()));
    EXPECT_EQ(client.ReadMessage(), CWireBuilder().U16(0x2113).U16(0).U32(0).bytes());
    for (int i = 0; i < 2; ++i) {
        const std::vector<uint8_t> frame = client.ReadMessage();
        // Stops the test before the indexing below could run past a short or empty message.
        ASSERT_GE(frame.size(), 16u);
        EXPECT_EQ(frame[0], 0x22);
        EXPECT_EQ(frame[1], 0x03);
        EXPECT_EQ(frame[8], 0x0C);  // group word: video, channel 3
        EXPECT_EQ(frame[9], 0x03);
    }
}

TEST(RecorderSim, ClosesWhenToldTo)
{
    CRecorderSim sim;
    sim.Script().closeMidReplyTo = REQ_PB_LOGIN;
    ASSERT_TRUE(sim.Start());
    CPlainClient client(sim.Port());
    ASSERT_TRUE(client.Send(LoginRequest(REQ_PB_LOGIN)));
    // A timeout would also read as empty, so the next check confirms the close on the simulator's
    // side.
    EXPECT_TRUE(client.ReadMessage().empty());  // half a reply, then the end
    EXPECT_TRUE(sim.WaitForClosed(1));
}

}  // namespace
