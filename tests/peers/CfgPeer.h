// A settings peer for tests: a TCP server on 127.0.0.1 that takes one
// settings request per connection, checks its digests against the account
// it was given, and answers each request code as scripted. Unscripted
// codes get a status-only reply with status 0; a request whose digests do
// not match gets ERR_PASSWORD. It serves on a thread of its own, made by
// Win32 since it calls Winsock.
#pragma once

#include "framework/Framework.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct tagCfgPeerReply {
    uint16_t code = 0;  // the reply code sent; 0: the request's own (its code + 0x1000)
    uint16_t status = 0;
    std::vector<uint8_t> body;
    int64_t length = -1;      // header length field; -1: the body's size
    std::vector<int> chunks;  // sizes of the sends the reply is split into; empty: one send
    bool silent = false;      // answer nothing; keep the connection until the client leaves
    bool close = false;       // close the connection without an answer
};

struct tagCfgPeerRequest {
    uint16_t code = 0;
    uint16_t flags = 0;
    uint32_t length = 0;
    bool digestsMatch = false;
    std::vector<uint8_t> body;  // after the 40-byte head (after the header for 0x0101)
    uint32_t localAddress = 0;  // where the request came in (host order)
    uint16_t localPort = 0;
};

class CCfgPeer {
public:
    CCfgPeer(const char* user, const char* password);
    ~CCfgPeer();

    // On the port given, or on one the system picks (0); on 127.0.0.1, or
    // on the address given (host order; 0: every address of the host).
    bool Start(uint16_t port = 0);
    bool Start(uint16_t port, uint32_t address);
    void Stop();
    uint16_t Port() const { return m_nPort; }

    // The reply to every later request of this code.
    void Script(uint16_t code, const tagCfgPeerReply& reply);
    // A reply for the next request of this code only; queued replies go
    // before the standing script, in order.
    void Queue(uint16_t code, const tagCfgPeerReply& reply);
    // The reply to every later generic request (REQ_GENERIC) of this class
    // and sub-code; it goes before a script of the code itself.
    void ScriptGeneric(uint16_t classCode, uint16_t subCode, const tagCfgPeerReply& reply);

    // Once a request of this code has been taken with good digests, the
    // account's password becomes the new one (a recorder whose
    // administrator password was changed).
    void ChangePasswordAfter(uint16_t code, const char* newPassword);
    // The account's password from now on.
    void SetPassword(const char* password);

    // A recorder that has stopped answering: every later request is taken
    // and never answered; its connection stays until the client leaves.
    void SetSilent(bool silent);
    // The same from the moment a request of this code has been answered.
    void SilentAfter(uint16_t code);
    // The requests taken and left unanswered so far.
    int SilentlyTaken();
    // A recorder that no longer takes connections: its queue of pending
    // connections is filled and nothing is accepted, so that a client's
    // connect stays unanswered; false lets the peer take them again.
    void HoldConnections(bool hold);

    // Answers every request whose digests match, unless a reply is queued
    // for its code: true with the reply filled in, or false to leave the
    // request to the scripts. It runs on the peer's thread, outside the
    // peer's lock, so it may call the peer.
    typedef std::function<bool(const tagCfgPeerRequest&, tagCfgPeerReply&)> Responder;
    void SetResponder(Responder responder);

    std::vector<tagCfgPeerRequest> Requests();
    int Connections();

private:
    static DWORD WINAPI ThreadMain(LPVOID self);
    void Serve();
    void Answer(SOCKET s);
    bool ReadExactly(SOCKET s, uint8_t* to, int n);
    // The generic script for a request, or null (the lock held).
    const tagCfgPeerReply* GenericScript(const tagCfgPeerRequest& req) const;

    std::string m_strUser;
    std::string m_strPassword;
    SOCKET m_hListen = INVALID_SOCKET;
    HANDLE m_hThread = nullptr;
    uint16_t m_nPort = 0;
    volatile LONG m_bStop = 0;

    std::mutex m_lock;
    std::map<uint16_t, tagCfgPeerReply> m_scripts;
    uint16_t m_nChangeCode = 0;
    std::string m_strNewPassword;
    std::map<uint16_t, std::deque<tagCfgPeerReply>> m_queued;
    std::map<uint32_t, tagCfgPeerReply> m_generic;  // class << 16 | sub-code
    Responder m_responder;
    std::vector<tagCfgPeerRequest> m_requests;
    int m_nConnections = 0;
    bool m_bSilent = false;
    uint16_t m_nSilentAfter = 0;
    int m_nSilentlyTaken = 0;
    volatile LONG m_bHold = 0;
    std::vector<SOCKET> m_fillers;  // the connections that fill the queue
};
