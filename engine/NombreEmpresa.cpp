/*
 * Checks company short names before they become file names, and builds the log texts for a refused
 * name, for the system Config's display name and for EMPRESAS rows merged because they name one
 * file.
 */
#include "NombreEmpresa.h"

#include <QDir>

#include <QRegularExpression>

bool EsNombreCortoValido(const QString& ANombre)
{
    // "." and ".." are refused here because they would pass every character check below.
    if (ANombre.isEmpty() || ANombre == "." || ANombre == "..")
        return false;
    for (const QChar c : ANombre) {
        // Control characters and every character Windows forbids refuse the name; slash and
        // backslash keep it from naming a folder, and the colon keeps it from naming a drive.
        if (c.unicode() < 32 || c.unicode() == 127 || QStringLiteral("<>:\"/\\|?*").contains(c))
            return false;
    }
    // Device names stay devices whatever extension follows ("NUL.fdb" is NUL).
    static const QRegularExpression dispositivo(
        QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9\\x{00B9}\\x{00B2}\\x{00B3}]|LPT[0-9\\x{00B9}\\x{00B2}\\x{00B3}]|CONIN\\$|CONOUT\\$)(\\..*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    // The trimmed name is matched, so " NUL.fdb " counts as NUL. Superscript digits after COM or
    // LPT are refused too.
    return !dispositivo.match(ANombre.trimmed()).hasMatch();
}

QString MensajeNombreCortoInvalido(const QString& ANombre)
{
    return QStringLiteral("La empresa con nombre corto '%1' no se puede convertir: su nombre no es un nombre de "
                          "archivo válido (no debe estar vacío ni contener rutas, unidades, \"..\" ni los "
                          "caracteres < > : \" / \\ | ? *).")
        .arg(ANombre);
}

QString NombreConfigSistema(const QStringList& AEmpresas)
{
    // The match ignores case, so a company named "CONFIG" also makes the system's one "Config
    // (System)".
    return AEmpresas.contains(QStringLiteral("Config"), Qt::CaseInsensitive) ? QStringLiteral("Config (System)")
                                                                             : QStringLiteral("Config");
}

QString MensajeFilasUnidas(const QString& ANombre, const QString& AConservado, const QString& ARuta)
{
    return QStringLiteral("La fila %1 de EMPRESAS nombra el mismo archivo que la fila %2 ('%3'): se convierte una "
                          "sola vez, como %2.")
        .arg(ANombre, AConservado, QDir::toNativeSeparators(ARuta));
}
