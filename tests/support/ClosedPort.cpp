// The Windows form of ClosedPort.h: the same ephemeral port, through Windows sockets.
#include "ClosedPort.h"

#include <winsock2.h>

#include <stdexcept>

// Asks the system for a free loopback port, then releases it, so nothing listens on the returned
// decimal port just after the call; throws std::runtime_error on any failure.
std::string testenv::closedPort()
{
    WSADATA wsa;
    // Winsock must be started before socket(), so each later exit calls WSACleanup first.
    if (::WSAStartup(MAKEWORD(2, 2), &wsa) != 0)
        throw std::runtime_error("cannot start Windows sockets to find a closed port");
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) {
        ::WSACleanup();
        throw std::runtime_error("cannot create a socket to find a closed port");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets bind pick an ephemeral port, which getsockname reads back.
    address.sin_port = 0;
    int length = sizeof address;
    // Closing and cleaning up before the check below keeps a failed bind from leaking the socket.
    const bool bound = ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::closesocket(s);
    ::WSACleanup();
    if (!bound)
        throw std::runtime_error("cannot bind an ephemeral port to find a closed one");
    // ntohs turns sin_port from network byte order, so the bytes 0xC3 0x50 give "50000".
    return std::to_string(ntohs(address.sin_port));
}
