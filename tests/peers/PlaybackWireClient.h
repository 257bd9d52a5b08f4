// A playback client over a real loopback socket that speaks through the
// recorder client's request encoder and reads replies raw: what a test of
// an archive server sends and sees on the wire.
#pragma once

#include "framework/Framework.h"

#include "support/Gtest.h"

#include "protocol/ByteReader.h"
#include "protocol/WireFormat.h"
#include "solvik/DVrProtocol.h"

#include <cstring>
#include <vector>

struct tagWireReply {
    uint16_t command = 0;
    uint16_t status = 0;
    std::vector<uint8_t> body;

    // The big-endian body word at `at`; 0 past the body's end.
    uint32_t U32At(size_t at) const
    {
        uint32_t value = 0;
        CByteReader r(body.data(), body.size());
        r.Seek(at);
        r.GetU32(value);
        return value;
    }
    uint16_t U16At(size_t at) const
    {
        uint16_t value = 0;
        CByteReader r(body.data(), body.size());
        r.Seek(at);
        r.GetU16(value);
        return value;
    }
};

class CPlaybackWireClient {
public:
    static constexpr DWORD kReplyWaitMs = 20000;  // a deadline for a broken server, not a speed check

    explicit CPlaybackWireClient(int port)
    {
        m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<u_short>(port));
        connected = connect(m_socket, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    }
    ~CPlaybackWireClient() { closesocket(m_socket); }
    CPlaybackWireClient(const CPlaybackWireClient&) = delete;
    CPlaybackWireClient& operator=(const CPlaybackWireClient&) = delete;

    void Send(const tagDVrReqMsg& request)
    {
        uint8_t buffer[256];
        int offset = 0;
        const int n = MarshallPBMsg(buffer, offset, &request, sizeof(buffer));
        ASSERT_GT(n, 0);
        SendRaw(buffer, n);
    }
    void SendRaw(const uint8_t* data, int n) { ASSERT_EQ(send(m_socket, reinterpret_cast<const char*>(data), n, 0), n); }

    void Login(const char* password)
    {
        tagDVrReqMsg r = {};
        r.command = REQ_PB_LOGIN;
        std::strncpy(r.body.user.user, "anyone", 16);
        if (password)
            std::strncpy(r.body.user.password, password, 16);
        Send(r);
    }
    void Simple(uint16_t command)
    {
        tagDVrReqMsg r = {};
        r.command = command;
        Send(r);
    }
    void Range(uint16_t command, uint32_t from, uint32_t to)
    {
        tagDVrReqMsg r = {};
        r.command = command;
        r.body.range.from = from;
        r.body.range.to = to;
        Send(r);
    }
    void Play(uint32_t command, uint32_t speed, uint32_t position, std::vector<uint8_t> channels, bool audio)
    {
        tagDVrReqMsg r = {};
        r.command = REQ_PB_PLAYCTRL;
        r.body.play.command = command;
        r.body.play.speed = speed;
        r.body.play.position = position;
        r.body.play.flags = audio ? (1u << 30) : 0;
        r.body.play.channelCount = static_cast<uint32_t>(channels.size());
        r.body.play.channels = channels.data();
        Send(r);
    }

    // The next message; false when the connection ended or nothing came
    // before the deadline.
    bool Read(tagWireReply& m)
    {
        uint8_t head[8];
        if (!ReadExactly(head, 8))
            return false;
        CByteReader r(head, sizeof(head));
        tagNetMsgHeader header = {};
        ReadNetMsgHeader(r, header);
        m.command = header.command;
        m.status = header.status;
        m.body.resize(header.length);
        return m.body.empty() || ReadExactly(m.body.data(), m.body.size());
    }
    // Skips messages until one with this command arrives; the commands
    // read on the way (that one included) go to `seen`.
    bool ReadUntil(uint16_t command, tagWireReply& m, std::vector<uint16_t>* seen = nullptr)
    {
        while (Read(m)) {
            if (seen)
                seen->push_back(m.command);
            if (m.command == command)
                return true;
        }
        return false;
    }
    bool Closed()
    {
        char c;
        return WaitReadable() && recv(m_socket, &c, 1, 0) <= 0;
    }

    bool connected = false;

private:
    bool WaitReadable()
    {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(m_socket, &set);
        timeval t = {kReplyWaitMs / 1000, 0};
        return select(0, &set, nullptr, nullptr, &t) > 0;
    }
    bool ReadExactly(uint8_t* p, size_t n)
    {
        while (n > 0) {
            if (!WaitReadable())
                return false;
            const int got = recv(m_socket, reinterpret_cast<char*>(p), static_cast<int>(n), 0);
            if (got <= 0)
                return false;
            p += got;
            n -= static_cast<size_t>(got);
        }
        return true;
    }

    SOCKET m_socket = INVALID_SOCKET;
};
