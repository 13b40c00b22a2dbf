#pragma once
// Names of the images of the three shared collections, in index order. The
// resource generator draws one picture per name and size from the same tables,
// so a collection and the resource library always agree.
#include <array>
#include <string>
#include <string_view>

namespace vnxcatalogo {

inline constexpr std::array<int, 4> TamanosPrincipal{16, 20, 24, 28};
inline constexpr std::array<int, 5> TamanosGlifos{16, 20, 24, 28, 32};

inline constexpr std::array<std::string_view, 7> ImagenesEdicion{
    "Deshacer", "Cortar", "Copiar", "Pegar", "Borrar", "Calc", "QueEs"};

inline constexpr std::array<std::string_view, 6> ImagenesSeleccion{
    "QueEs", "Abrir", "Nuevo", "Buscar", "ActVista", "Checked"};

// The main collection holds the suite's whole catalogue; this program draws
// only the entries its windows use and keeps the others' positions with
// placeholder pictures, so the fixed indices stay valid.
inline constexpr int IndiceCheckBoxOff = 228;
inline constexpr int IndiceCheckBoxOn = 229;
inline constexpr int IndiceCalcBtn = 254;
inline constexpr int CantidadPrincipal = 255;

inline std::string NombrePrincipal(int indice)
{
    switch (indice) {
    case 6: return "Checked";
    case 16: return "Calc";
    case 19: return "QueEs";
    case 29: return "Deshacer";
    case IndiceCheckBoxOff: return "CheckBoxOff";
    case IndiceCheckBoxOn: return "CheckBoxOn";
    case IndiceCalcBtn: return "CalcBtn";
    default: {
        std::string numero = std::to_string(indice);
        return "Reservada" + std::string(3 - numero.size(), '0') + numero;
    }
    }
}

// Message-dialog pictures, kept in the program's own resources.
inline constexpr std::array<std::string_view, 3> ImagenesMensaje{"MSG_ERROR", "MSG_WARNING", "MSG_INFO"};
inline constexpr int TamanoImagenMensaje = 128;

} // namespace vnxcatalogo
