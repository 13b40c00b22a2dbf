#pragma once
// A TCP port on this machine that nothing listens on, for tests that need a
// server that is down: the port of a socket bound to an ephemeral port on the
// loopback and closed again. A fixed "unused" number may be taken by anything
// on the machine; a port the system just handed out and took back is not.
#include <stdexcept>
#include <string>
#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace testenv {

#ifdef _WIN32
// In ClosedPort.cpp: the Windows socket headers bring windows.h along, whose
// macros (IDI_HAND and the like) would rename the suite's own constants.
std::string closedPort();
#else
inline std::string closedPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        throw std::runtime_error("cannot create a socket to find a closed port");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    const bool bound = ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(s);
    if (!bound)
        throw std::runtime_error("cannot bind an ephemeral port to find a closed one");
    return std::to_string(ntohs(address.sin_port));
}
#endif

} // namespace testenv
