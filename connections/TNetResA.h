#pragma once
// The servers of the Windows network, for the server field of the connection
// maintenance window: one level of the network enumeration at a time, and
// the server names found below a container, recursively. The enumeration
// itself is the platform layer's (empty where the system has none).
#include "Platform.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qm {

// One network resource as the enumeration reports it.
struct TNetResA {
    std::uint32_t dwScope = 0;
    std::uint32_t dwType = 0;
    std::uint32_t dwDisplayType = 0;
    std::uint32_t dwUsage = 0;
    QString lpLocalName;
    QString lpRemoteName;
    QString lpComment;
    QString lpProvider;
    const TNetResA* NetResOwner = nullptr;  // the container it was found in; none at the top level
};

// One level: each entry under the text "<batch index> - <remote name>".
using TListaRecursosRed = std::vector<std::pair<QString, std::unique_ptr<TNetResA>>>;

inline constexpr std::uint32_t RESOURCEDISPLAYTYPE_SERVER_ = 2;
inline constexpr std::uint32_t RESOURCEUSAGE_CONTAINER_ = 2;

// Appends the resources directly below AContenedor (the network root when
// none) to Lista. Failures end the enumeration quietly with what was found.
void EnumerarRecursosRed(TListaRecursosRed& Lista, const TNetResA* AContenedor);
// Appends to AStrings the name (without leading backslashes) of every
// server below AContenedor, descending into containers.
void ObtenerServidoresRed(QStringList& AStrings, const TNetResA* AContenedor);

// The enumeration used by the two functions above: the platform's unless
// replaced (tests simulate a network). An empty function restores the
// platform's. Returns the one it replaces.
using TEnumeradorRed =
    std::function<std::vector<platform::NetResource>(const std::optional<platform::NetResource>& contenedor)>;
TEnumeradorRed SetEnumeradorRed(TEnumeradorRed aEnumerador);

} // namespace qm
