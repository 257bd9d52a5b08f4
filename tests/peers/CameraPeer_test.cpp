/*
 * Checks the scripted camera peer over real loopback sockets, using a small blocking client that
 * frames messages itself. Each test starts a peer of its own, adjusts the script before sending
 * the request it affects, and compares the command, status, size or end of connection that comes
 * back. A message is an 8-byte header (command, status and body length, all big-endian) followed
 * by the body.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"

#include "peers/CameraPeer.h"
#include "peers/WireBuilder.h"

#include <vector>

namespace {

// A plain blocking client, so that the peer is checked apart from the
// library it serves.
class RawClient {
public:
    explicit RawClient(int port)
    {
        m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        // The limit is in milliseconds: after 20 seconds without data recv fails, so a peer that
        // never answers makes Receive return an empty vector instead of hanging the test run.
        DWORD guard = 20000;
        setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&guard), sizeof(guard));
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<u_short>(port));
        m_connected = connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~RawClient() { closesocket(m_socket); }
    bool connected() const { return m_connected; }

    bool Send(const std::vector<uint8_t>& bytes)
    {
        return send(m_socket, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 0) ==
               static_cast<int>(bytes.size());
    }
    // One whole message; an empty vector when the connection ends first.
    std::vector<uint8_t> Receive()
    {
        std::vector<uint8_t> message(8);
        if (!Exactly(message.data(), 8))
            return {};
        // The length counts only the body: header bytes 4 to 7 of 0, 0, 0, 84 give a message of 8
        // + 84 = 92 bytes.
        const uint32_t length = (uint32_t(message[4]) << 24) | (message[5] << 16) | (message[6] << 8) | message[7];
        message.resize(8 + length);
        if (length && !Exactly(message.data() + 8, length))
            return {};
        return message;
    }

private:
    bool Exactly(uint8_t* p, size_t n)
    {
        // TCP may hand over fewer bytes than asked, as with a split reply, so the loop goes on
        // until n bytes are in. An end of stream, an error or the timeout gives false.
        while (n) {
            const int r = recv(m_socket, reinterpret_cast<char*>(p), static_cast<int>(n), 0);
            if (r <= 0)
                return false;
            p += r;
            n -= static_cast<size_t>(r);
        }
        return true;
    }
    SOCKET m_socket;
    bool m_connected = false;
};

// A message too short for the field reads as 0, so an empty result from Receive fails a comparison
// with a nonzero code.
uint16_t Command(const std::vector<uint8_t>& m) { return m.size() >= 2 ? uint16_t((m[0] << 8) | m[1]) : 0; }
uint16_t Status(const std::vector<uint8_t>& m) { return m.size() >= 4 ? uint16_t((m[2] << 8) | m[3]) : 0; }

TEST(CameraPeer, StartThenOneFramePerAcknowledgement)
{
    CCameraPeer peer;
    ASSERT_TRUE(peer.Start());
    peer.Script().frameSizeCodes = {2, 3};
    peer.Script().frameDataSize = 50;
    RawClient client(peer.Port());
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.Send(CWireBuilder::Message(0x2002, 0, std::vector<uint8_t>(46, 0))));
    EXPECT_EQ(Command(client.Receive()), 0x2102);
    std::vector<uint8_t> frame = client.Receive();
    ASSERT_EQ(Command(frame), 0x2202);
    // Header, fixed frame part and data: 8 + 34 + 50 = 92 bytes.
    EXPECT_EQ(frame.size(), 8u + 34u + 50u);
    EXPECT_EQ(frame[8 + 7], 2);  // size code
    EXPECT_EQ(peer.FramesSent(), 1);
    // The second frame leaves only after this acknowledgement, and its size code 3 shows that the
    // list is taken in order.
    ASSERT_TRUE(client.Send(CWireBuilder::Message(0x2302, 0, {0x22, 0x02})));
    frame = client.Receive();
    EXPECT_EQ(frame[8 + 7], 3);
    ASSERT_TRUE(peer.WaitForRequest(0x2302));
    EXPECT_EQ(peer.CountRequests(0x2002), 1);
}

TEST(CameraPeer, AnswersAsScripted)
{
    CCameraPeer peer;
    ASSERT_TRUE(peer.Start());
    peer.Script().passwordStatus = 0xF308;
    peer.Script().ptzLoginStatus = 0xF301;
    // Replies now arrive in pieces, so the checks below also rely on Exactly joining them.
    peer.Script().splitSends = true;
    RawClient client(peer.Port());
    ASSERT_TRUE(client.Send(CWireBuilder::Message(0x2007, 0, std::vector<uint8_t>(48, 1))));
    std::vector<uint8_t> reply = client.Receive();
    EXPECT_EQ(Command(reply), 0x2107);
    EXPECT_EQ(Status(reply), 0xF308);
    ASSERT_TRUE(client.Send(CWireBuilder::Message(0x2001, 0, std::vector<uint8_t>(32, 1))));
    reply = client.Receive();
    ASSERT_EQ(reply.size(), 8u + 64u);
    // The text is read up to its first zero byte within the 32-byte field.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.data() + 8)), "CAM-HW-2.1");
    ASSERT_TRUE(client.Send(CWireBuilder::Message(0x2010, 0, std::vector<uint8_t>(33, 1))));
    EXPECT_EQ(Status(client.Receive()), 0xF301);
}

TEST(CameraPeer, ClosesMidReplyAndAfterRequest)
{
    CCameraPeer peer;
    ASSERT_TRUE(peer.Start());
    peer.Script().closeMidReplyTo = 0x2001;
    {
        RawClient client(peer.Port());
        ASSERT_TRUE(client.Send(CWireBuilder::Message(0x2001, 0, std::vector<uint8_t>(32, 1))));
        // The header or the body stops short, which Receive reports as empty.
        EXPECT_TRUE(client.Receive().empty());
    }
    // The earlier closeMidReplyTo stays set, but it names 0x2001 and the next client sends 0x2009.
    peer.Script().closeAfterRequest = 0x2009;
    RawClient client(peer.Port());
    ASSERT_TRUE(client.Send(CWireBuilder::Message(0x2009, 0, {})));
    EXPECT_TRUE(client.Receive().empty());
    EXPECT_TRUE(peer.WaitForClosed(2));
}

}  // namespace
