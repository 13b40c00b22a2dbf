/*
 * Lists network resources one level at a time through a replaceable enumerator and walks
 * containers to collect server names. EnumerarRecursosRed turns the optional parent into a
 * platform record and asks the enumerator for the level below it. Each result is wrapped in an
 * owned TNetResA that points back at that parent. ObtenerServidoresRed recurses on those records
 * while its level list still owns them.
 */
#include "TNetResA.h"

namespace qm {

namespace {

TEnumeradorRed& Enumerador()
{
    // A function-local static, so it exists empty on first use; while it is empty, the platform
    // enumeration is used.
    static TEnumeradorRed enumerador;
    return enumerador;
}

platform::NetResource ARegistro(const TNetResA& r)
{
    platform::NetResource n;
    n.scope = r.dwScope;
    n.type = r.dwType;
    n.displayType = r.dwDisplayType;
    n.usage = r.dwUsage;
    n.localName = r.lpLocalName.toStdString();
    n.remoteName = r.lpRemoteName.toStdString();
    n.comment = r.lpComment.toStdString();
    n.provider = r.lpProvider.toStdString();
    return n;
}

} // namespace

TEnumeradorRed SetEnumeradorRed(TEnumeradorRed aEnumerador)
{
    // The current enumerator is moved out before the new one goes in, so the caller gets back
    // exactly the one that was active.
    TEnumeradorRed anterior = std::move(Enumerador());
    Enumerador() = std::move(aEnumerador);
    return anterior;
}

void EnumerarRecursosRed(TListaRecursosRed& Lista, const TNetResA* AContenedor)
{
    std::optional<platform::NetResource> inicio;
    if (AContenedor != nullptr)
        inicio = ARegistro(*AContenedor);
    std::vector<platform::NetResource> recursos;
    try {
        recursos = Enumerador() ? Enumerador()(inicio) : platform::enumerateNetwork(inicio);
    } catch (const std::exception&) {
        return;  // nothing is reported: the server field stays editable by hand
    }
    int indice = 0;
    for (const platform::NetResource& n : recursos) {
        auto r = std::make_unique<TNetResA>();
        r->dwScope = n.scope;
        r->dwType = n.type;
        r->dwDisplayType = n.displayType;
        r->dwUsage = n.usage;
        r->lpLocalName = QString::fromStdString(n.localName);
        r->lpRemoteName = QString::fromStdString(n.remoteName);
        r->lpComment = QString::fromStdString(n.comment);
        r->lpProvider = QString::fromStdString(n.provider);
        // This is only a borrowed pointer. In ObtenerServidoresRed the parent belongs to the
        // caller's level list, which stays alive for the whole recursive call.
        r->NetResOwner = AContenedor;
        Lista.emplace_back(QString::number(indice++) + QStringLiteral(" - ") + r->lpRemoteName, std::move(r));
    }
}

void ObtenerServidoresRed(QStringList& AStrings, const TNetResA* AContenedor)
{
    TListaRecursosRed nivel;
    EnumerarRecursosRed(nivel, AContenedor);
    for (const auto& [texto, recurso] : nivel) {
        if (recurso->dwDisplayType == RESOURCEDISPLAYTYPE_SERVER_) {
            QString nombre = recurso->lpRemoteName;
            // For example, a remote name \\SRV1 yields SRV1.
            while (nombre.startsWith(QLatin1Char('\\')))
                nombre.remove(0, 1);
            AStrings << nombre;
        } else if (recurso->dwUsage == RESOURCEUSAGE_CONTAINER_) {
            ObtenerServidoresRed(AStrings, recurso.get());
        }
    }
}

} // namespace qm
