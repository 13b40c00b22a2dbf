#include "Contrasena.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace qm::cli {

namespace {

int gTerminal = -1;
termios gOriginal{};

void RestaurarYSalir(int)
{
    ::tcsetattr(gTerminal, TCSAFLUSH, &gOriginal);
    static const char salto[] = "\n";
    [[maybe_unused]] auto escrito = ::write(gTerminal, salto, 1);
    ::_exit(2);
}

} // namespace

std::optional<std::string> ObtenerContrasena(const char* AVariable, const std::string& APregunta)
{
    if (const char* valor = std::getenv(AVariable))
        return std::string(valor);

    gTerminal = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (gTerminal < 0 || ::tcgetattr(gTerminal, &gOriginal) != 0) {
        if (gTerminal >= 0)
            ::close(gTerminal);
        return std::nullopt;
    }
    struct sigaction accion{}, anterior{};
    accion.sa_handler = RestaurarYSalir;
    sigemptyset(&accion.sa_mask);
    ::sigaction(SIGINT, &accion, &anterior);

    termios sinEco = gOriginal;
    sinEco.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    sinEco.c_lflag |= ECHONL;
    [[maybe_unused]] auto escrito = ::write(gTerminal, APregunta.data(), APregunta.size());
    ::tcsetattr(gTerminal, TCSAFLUSH, &sinEco);

    std::string contrasena;
    char c = 0;
    while (::read(gTerminal, &c, 1) == 1 && c != '\n' && c != '\r')
        contrasena += c;

    ::tcsetattr(gTerminal, TCSAFLUSH, &gOriginal);
    ::sigaction(SIGINT, &anterior, nullptr);
    ::close(gTerminal);
    gTerminal = -1;
    return contrasena;
}

} // namespace qm::cli
