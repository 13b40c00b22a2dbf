/*
 * Reads the output of a failed gbak or isql run and picks one cause with its text for the user.
 * Leer tries the specific causes in a fixed order (functions from a UDF library, an object that no
 * longer compiles, a table too wide, an operating system error, a database shut down) and falls
 * back to the first error line. The causes that name objects parse the metadata script into
 * statements with their line ranges, so that isql's "At line N" leads back to the statement that
 * failed. Clave gives each code a fixed key, and Motivo joins a cause's line with a message's
 * first line.
 */
#include "CausaFallo.h"

#include "LineasLog.h"
#include "TextosCausa.h"

#include <QRegularExpression>
#include <optional>

using TTipoObjeto = TvnxTextosCausa::TTipoObjeto;

namespace {

// Every pattern of this file matches without regard to case; most are kept in statics, so each is
// compiled once.
QRegularExpression Patron(const char* APatron)
{
    return QRegularExpression(QString::fromUtf8(APatron), QRegularExpression::CaseInsensitiveOption);
}

QStringList LineasDe(const QString& ATexto)
{
    // Split on LF only; trimming also removes the CR of CR LF output and the tools' indentation.
    QStringList lineas = ATexto.split(QLatin1Char('\n'));
    for (QString& linea : lineas)
        linea = linea.trimmed();
    return lineas;
}

// A line of gbak or isql without what the tool puts before the message:
// "gbak: ERROR:", "gbak: WARNING:", "gbak:" and the "-" of a message's
// further lines.
QString Mensaje(const QString& ALinea)
{
    // "gbak: ERROR:    -unsuccessful metadata update" leaves "unsuccessful metadata update"; a
    // line without a prefix keeps its text.
    static const QRegularExpression prefijo = Patron("^(gbak\\s*:\\s*((ERROR|WARNING)\\s*:)?)?\\s*-?\\s*");
    QString mensaje = ALinea;
    mensaje.remove(prefijo);
    return mensaje.trimmed();
}

bool EsFinDeGbak(const QString& ALinea)
{
    // gbak's closing line says nothing about the cause, so the first-error search skips it.
    return ALinea.contains(QStringLiteral("Exiting before completion"), Qt::CaseInsensitive);
}

// A name as the tools print it, without the quotes of a quoted identifier.
QString Nombre(QString ANombre)
{
    ANombre = ANombre.trimmed();
    // A quoted name loses its quotes and has doubled quotes undone: "My ""X""" becomes My "X". An
    // unquoted name stays as printed, case included.
    if (ANombre.size() >= 2 && ANombre.startsWith(QLatin1Char('"')) && ANombre.endsWith(QLatin1Char('"')))
        ANombre = ANombre.mid(1, ANombre.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return ANombre;
}

void AgregarUnico(QStringList& ALista, const QString& AValor)
{
    // Skips empty values and repeats, keeping the order in which values were first seen.
    if (!AValor.isEmpty() && !ALista.contains(AValor))
        ALista << AValor;
}

// ---- The metadata script -------------------------------------------------

// One statement of the script isql extracted, with the lines it spans (1-based).
struct TSentencia {
    // The statement's lines joined by single spaces, without its terminator; Desde and Hasta are
    // the first and last line numbers it spans.
    QString Texto;
    int Desde = 0;
    int Hasta = 0;
};

// The statements of a script, terminated as isql writes them: ";" and,
// between SET TERM lines, the terminator those set (the bodies of
// procedures and triggers).
QList<TSentencia> Sentencias(const QString& AScript)
{
    // Group 1 is the terminator that SET TERM puts in force.
    static const QRegularExpression setTerm = Patron("^SET\\s+TERM\\s+(\\S+)\\s*(\\S*)\\s*$");
    QList<TSentencia> sentencias;
    QString terminador = QStringLiteral(";");
    TSentencia actual;
    const QStringList lineas = AScript.split(QLatin1Char('\n'));
    for (int i = 0; i < lineas.size(); ++i) {
        const QString linea = lineas[i].trimmed();
        if (actual.Texto.isEmpty()) {
            // Blank lines and one-line comments before a statement are skipped so Desde points at
            // its first real line; inside a statement they are kept.
            if (linea.isEmpty() || (linea.startsWith(QStringLiteral("/*")) && linea.endsWith(QStringLiteral("*/"))))
                continue;
            actual.Desde = i + 1;
        }
        actual.Texto += linea + QLatin1Char(' ');
        // Only a terminator at the end of a trimmed line ends a statement; while "^" is in force,
        // the ";" lines of a procedure body go on.
        if (!linea.endsWith(terminador))
            continue;
        // "SET TERM ^ ;" is itself ended by the terminator in force.
        QString sinFin = actual.Texto.trimmed();
        // With ";" in force, "SET TERM ^ ;" loses its final ";", leaves "SET TERM ^", and "^"
        // becomes the terminator.
        sinFin.chop(terminador.size());
        if (const auto m = setTerm.match(sinFin.trimmed()); m.hasMatch()) {
            // A SET TERM line changes the terminator and is not kept as a statement.
            terminador = m.captured(1);
        } else {
            actual.Texto = sinFin.trimmed();
            actual.Hasta = i + 1;
            sentencias << actual;
        }
        // Starts the next statement empty, so its Desde is set from its first real line.
        actual = TSentencia();
    }
    return sentencias;
}

struct TObjeto {
    TTipoObjeto Tipo;
    QString Nombre;
    QString EnPalabras() const { return TvnxTextosCausa::Objeto(Tipo, Nombre); }
};

// A name is either a quoted identifier with doubled quotes inside, or a run of characters up to
// white space or "(".
const char* const kNombre = "(\"(?:[^\"]|\"\")+\"|[^\\s(]+)";

// The object a statement creates or changes, when it is one a cause names.
std::optional<TObjeto> ObjetoDeSentencia(const QString& ASentencia)
{
    const QString n = QString::fromUtf8(kNombre);
    static const QRegularExpression indice =
        Patron(("^CREATE\\s+(?:UNIQUE\\s+)?(?:(?:ASC|ASCENDING|DESC|DESCENDING)\\s+)?INDEX\\s+" + n.toStdString()).c_str());
    static const QRegularExpression rutina = Patron(
        ("^(?:CREATE\\s+OR\\s+ALTER|CREATE|ALTER|RECREATE)\\s+(PROCEDURE|TRIGGER|VIEW|FUNCTION)\\s+" + n.toStdString())
            .c_str());
    // "CREATE UNIQUE DESC INDEX IX_A ON T (...)" gives the index IX_A; indexes are tried before
    // procedures, triggers, views and functions.
    if (const auto m = indice.match(ASentencia); m.hasMatch())
        return TObjeto{TTipoObjeto::Indice, Nombre(m.captured(1))};
    if (const auto m = rutina.match(ASentencia); m.hasMatch()) {
        const QString tipo = m.captured(1).toUpper();
        // FUNCTION is the only type left once the other three fail.
        const TTipoObjeto t = tipo == QStringLiteral("PROCEDURE") ? TTipoObjeto::Procedimiento
                              : tipo == QStringLiteral("TRIGGER") ? TTipoObjeto::Trigger
                              : tipo == QStringLiteral("VIEW")    ? TTipoObjeto::Vista
                                                                  : TTipoObjeto::Funcion;
        return TObjeto{t, Nombre(m.captured(2))};
    }
    // Tables, grants and every other statement give no object.
    return std::nullopt;
}

// Where a statement uses one of AFunciones (a call: the name and "("): the
// index, view, procedure, trigger or function it creates, or in a table the
// computed column or check constraint that holds the call.
QStringList UsosEnSentencia(const QString& ASentencia, const QStringList& AFunciones)
{
    QStringList usos;
    // A call is the name, not preceded by a letter, digit, "_", "$" or quote, then optional spaces
    // and "(": with F_ROUND, "X = F_ROUND (A)" calls it, "MYF_ROUND(A)" does not. Each function's
    // pattern is built anew on each use.
    const auto llama = [&AFunciones](const QString& ATexto) {
        for (const QString& f : AFunciones)
            if (QRegularExpression(QStringLiteral("(^|[^A-Za-z0-9_$\"])") + QRegularExpression::escape(f) +
                                       QStringLiteral("\\s*\\("),
                                   QRegularExpression::CaseInsensitiveOption)
                    .match(ATexto)
                    .hasMatch())
                return true;
        return false;
    };
    static const QRegularExpression externa = Patron("^DECLARE\\s+EXTERNAL\\s+FUNCTION");
    // The declaration of an external function names it without calling it, so it is never counted
    // as a use.
    if (externa.match(ASentencia).hasMatch() || !llama(ASentencia))
        return usos;
    // A statement that creates an index, routine or view is reported as that one object.
    if (const auto objeto = ObjetoDeSentencia(ASentencia)) {
        usos << objeto->EnPalabras();
        return usos;
    }
    const QString n = QString::fromUtf8(kNombre);
    static const QRegularExpression tabla =
        Patron(("^(?:CREATE|RECREATE|ALTER)\\s+TABLE\\s+" + n.toStdString()).c_str());
    const auto mt = tabla.match(ASentencia);
    // A statement that calls a function but creates neither a table nor an object gives no use.
    if (!mt.hasMatch())
        return usos;
    const QString nombreTabla = Nombre(mt.captured(1));
    // Each computed column and check constraint of the statement, by the
    // text that follows it up to the next one.
    const std::string columna = "(\"(?:[^\"]|\"\")+\"|[A-Za-z0-9_$]+)";
    // Each match starts at the statement's start, a comma, "(" or ADD; group 1 is a constraint's
    // name, group 2 a computed column's name, and a match without group 2 is a CHECK.
    static const QRegularExpression parte = Patron(("(?:^|[,(]|\\bADD\\s)\\s*(?:CONSTRAINT\\s+" + columna + "\\s+)?(?:" +
                                                    columna + "\\s+(?:[^,]*?\\s)?COMPUTED\\s+BY|CHECK)")
                                                       .c_str());
    QList<QRegularExpressionMatch> partes;
    for (auto it = parte.globalMatch(ASentencia); it.hasNext();)
        partes << it.next();
    for (qsizetype i = 0; i < partes.size(); ++i) {
        // The text of a part runs from the end of its match to the start of the next match, or to
        // the end of the statement for the last one.
        const qsizetype fin = i + 1 < partes.size() ? partes[i + 1].capturedStart() : ASentencia.size();
        const QString texto = ASentencia.mid(partes[i].capturedEnd(), fin - partes[i].capturedEnd());
        if (!llama(texto))
            continue;
        // A computed column is named TABLE.COLUMN, a named check by its constraint, an unnamed
        // check by its table.
        if (!partes[i].captured(2).isEmpty())
            AgregarUnico(usos, TvnxTextosCausa::Objeto(TTipoObjeto::ColumnaCalculada,
                                                       nombreTabla + QLatin1Char('.') + Nombre(partes[i].captured(2))));
        else
            AgregarUnico(usos, partes[i].captured(1).isEmpty()
                                   ? TvnxTextosCausa::Objeto(TTipoObjeto::Tabla, nombreTabla)
                                   : TvnxTextosCausa::Objeto(TTipoObjeto::Restriccion, Nombre(partes[i].captured(1))));
    }
    // A call outside every computed column and check still names the table itself.
    if (usos.isEmpty())
        usos << TvnxTextosCausa::Objeto(TTipoObjeto::Tabla, nombreTabla);
    return usos;
}

// The statement isql was running when it printed the error at line AIndice
// of ALineas: isql ends each failed statement's messages with "At line N"
// (where it starts; "After line N" in older versions: the line before it).
std::optional<TObjeto> ObjetoEnLinea(const QStringList& ALineas, qsizetype AIndice,
                                     const QList<TSentencia>& ASentencias)
{
    static const QRegularExpression enLinea = Patron("^(At|After)\\s+line\\s+(\\d+)\\s+in\\s+file");
    for (qsizetype i = AIndice; i < ALineas.size(); ++i) {
        // Searching stops at the next "Statement failed", so a later statement's line number is
        // never used.
        if (i > AIndice && ALineas[i].startsWith(QStringLiteral("Statement failed"), Qt::CaseInsensitive))
            break;
        const auto m = enLinea.match(ALineas[i]);
        if (!m.hasMatch())
            continue;
        const int linea = m.captured(2).toInt();
        const bool despues = m.captured(1).compare(QStringLiteral("After"), Qt::CaseInsensitive) == 0;
        for (const TSentencia& s : ASentencias)
            if (despues ? s.Hasta > linea : s.Desde <= linea && linea <= s.Hasta)
                return ObjetoDeSentencia(s.Texto);
        // The first line reference decides: when no statement matches it, nothing is returned.
        return std::nullopt;
    }
    return std::nullopt;
}

// ---- The causes, most specific first ---------------------------------------

std::optional<TvnxCausaFallo> CausaUdf(const QStringList& ALineas, const QString& AScript)
{
    // Either "function X is not defined" or the message about access to a UDF library makes this
    // cause.
    static const QRegularExpression noDefinida = Patron("\\bfunction\\s+(\"(?:[^\"]|\"\")+\"|\\S+)\\s+is\\s+not\\s+defined");
    static const QRegularExpression biblioteca = Patron("Access\\s+to\\s+UDF\\s+library\\b");
    static const QRegularExpression indice = Patron("\\bcannot\\s+commit\\s+index\\s+(\\S+)");
    QStringList funciones;
    bool udf = false;
    for (const QString& linea : ALineas) {
        if (const auto m = noDefinida.match(linea); m.hasMatch()) {
            AgregarUnico(funciones, Nombre(m.captured(1)));
            udf = true;
        }
        // The library message alone is enough, and the cause then has no function names.
        udf = udf || biblioteca.match(linea).hasMatch();
    }
    if (!udf)
        return std::nullopt;
    QStringList usos;
    // Indexes gbak could not commit come first in the list, before the uses found in the script.
    for (const QString& linea : ALineas)
        if (const auto m = indice.match(linea); m.hasMatch())
            AgregarUnico(usos, TvnxTextosCausa::Objeto(TTipoObjeto::Indice, Nombre(m.captured(1))));
    // The script is searched only when function names are known, since a use is found by the name.
    if (!funciones.isEmpty())
        for (const TSentencia& s : Sentencias(AScript))
            for (const QString& uso : UsosEnSentencia(s.Texto, funciones))
                AgregarUnico(usos, uso);
    return TvnxCausaFallo(TvnxCausaFallo::TCodigo::Udf, TvnxTextosCausa::Udf(funciones, usos));
}

std::optional<TvnxCausaFallo> CausaObjetoInvalido(const QStringList& ALineas, const QString& AScript)
{
    static const QRegularExpression parametros =
        Patron("\\b(?:Input|Output)\\s+parameter\\s+mismatch\\s+for\\s+procedure\\s+(\\S+)");
    static const QRegularExpression columna =
        Patron("\\bcolumn\\s+(\\S+)\\s+is\\s+not\\s+defined\\s+in\\s+table\\s+(\\S+)");
    // isql prints "Procedure unknown" and its kin with the name on the following line.
    static const QRegularExpression desconocido = Patron("^(Procedure|Table|Column)\\s+unknown$");
    static const QRegularExpression compilando =
        Patron("\\bError\\s+while\\s+parsing\\s+(procedure|trigger|function)\\s+(\\S+?)'s\\s+BLR");
    static const QRegularExpression fallida = Patron(
        "^(?:CREATE\\s+OR\\s+ALTER|CREATE|ALTER|RECREATE)\\s+(PROCEDURE|TRIGGER|VIEW|FUNCTION)\\s+(\\S+)\\s+failed$");
    const auto tipoDe = [](const QString& ATipo) {
        const QString t = ATipo.toUpper();
        return t == QStringLiteral("PROCEDURE") ? TTipoObjeto::Procedimiento
               : t == QStringLiteral("TRIGGER") ? TTipoObjeto::Trigger
               : t == QStringLiteral("VIEW")    ? TTipoObjeto::Vista
               : t == QStringLiteral("TABLE")   ? TTipoObjeto::Tabla
               : t == QStringLiteral("COLUMN")  ? TTipoObjeto::Columna
                                                : TTipoObjeto::Funcion;
    };
    // The first line that names a dependency decides the cause; later ones are not read.
    for (qsizetype i = 0; i < ALineas.size(); ++i) {
        const QString mensaje = Mensaje(ALineas[i]);
        QString dependeDe;
        QString error = mensaje;
        if (const auto m = parametros.match(mensaje); m.hasMatch())
            dependeDe = TvnxTextosCausa::Objeto(TTipoObjeto::Procedimiento, Nombre(m.captured(1)));
        else if (const auto c = columna.match(mensaje); c.hasMatch())
            dependeDe = TvnxTextosCausa::Objeto(TTipoObjeto::Columna,
                                                Nombre(c.captured(2)) + QLatin1Char('.') + Nombre(c.captured(1)));
        else if (const auto d = desconocido.match(mensaje); d.hasMatch() && i + 1 < ALineas.size()) {
            // isql names what it does not know on the next line.
            const QString nombre = Mensaje(ALineas[i + 1]);
            dependeDe = TvnxTextosCausa::Objeto(tipoDe(d.captured(1)), Nombre(nombre));
            error = mensaje + QLatin1Char(' ') + nombre;
        }
        if (dependeDe.isEmpty())
            continue;
        // The object that no longer compiles: named by the tool a few lines
        // before, or the statement isql was running.
        QString objeto;
        for (qsizetype j = i; j >= 0 && j >= i - 4 && objeto.isEmpty(); --j) {
            const QString anterior = Mensaje(ALineas[j]);
            if (const auto m = compilando.match(anterior); m.hasMatch())
                objeto = TvnxTextosCausa::Objeto(tipoDe(m.captured(1)), Nombre(m.captured(2)));
            else if (const auto f = fallida.match(anterior); f.hasMatch())
                objeto = TvnxTextosCausa::Objeto(tipoDe(f.captured(1)), Nombre(f.captured(2)));
        }
        // Only when no tool line names the object is the script searched, and the object may stay
        // empty.
        if (objeto.isEmpty())
            if (const auto enScript = ObjetoEnLinea(ALineas, i, Sentencias(AScript)))
                objeto = enScript->EnPalabras();
        return TvnxCausaFallo(TvnxCausaFallo::TCodigo::ObjetoInvalido,
                              TvnxTextosCausa::ObjetoInvalido(objeto, dependeDe, error));
    }
    return std::nullopt;
}

std::optional<TvnxCausaFallo> CausaTablaAncha(const QStringList& ALineas)
{
    static const QRegularExpression tabla = Patron("\\bwriting\\s+data\\s+for\\s+table\\s+(\\S+)");
    QString ultima;
    // The table named is the last one gbak announced before the length error; it is empty when
    // none was announced.
    for (const QString& linea : ALineas) {
        if (const auto m = tabla.match(linea); m.hasMatch())
            ultima = Nombre(m.captured(1));
        if (linea.contains(QStringLiteral("message length error"), Qt::CaseInsensitive))
            return TvnxCausaFallo(TvnxCausaFallo::TCodigo::TablaAncha, TvnxTextosCausa::TablaAncha(ultima));
    }
    return std::nullopt;
}

// A cause the operating system gave (a file it would not open or write),
// with the file of the tool's "I/O error during ... for file" line before it.
std::optional<TvnxCausaFallo> CausaDelSistema(const QStringList& ALineas)
{
    static const QRegularExpression archivo = Patron("operation\\s+for\\s+file\\s+\"([^\"]+)\"");
    static const QRegularExpression lleno = Patron(
        "No space left on device|not enough space on the disk|espacio (suficiente )?en (el )?disco|Disk quota exceeded");
    static const QRegularExpression permiso = Patron("Permission denied|Access is denied|Acceso denegado|Permiso denegado");
    static const QRegularExpression enUso = Patron(
        "being used by another process|siendo utilizado por otro proceso|Resource temporarily unavailable|"
        "Device or resource busy|I/O error during\\s+\"lock\"");
    static const QRegularExpression noExiste = Patron(
        "No such file or directory|cannot find the (file|path) specified|no puede encontrar (el archivo|la ruta)");
    // The outer loop runs over causes, so a full disk anywhere in the output comes before a
    // permission error on an earlier line; the order is full disk, permission, in use, not
    // existing.
    const struct {
        const QRegularExpression& patron;
        TvnxCausaFallo::TCodigo codigo;
        QString (*texto)(const QString&);
    } causas[] = {
        {lleno, TvnxCausaFallo::TCodigo::DiscoLleno, &TvnxTextosCausa::DiscoLleno},
        {permiso, TvnxCausaFallo::TCodigo::Permisos, &TvnxTextosCausa::Permisos},
        {enUso, TvnxCausaFallo::TCodigo::ArchivoEnUso, &TvnxTextosCausa::ArchivoEnUso},
        {noExiste, TvnxCausaFallo::TCodigo::NoExiste, &TvnxTextosCausa::NoExiste},
    };
    for (const auto& causa : causas)
        for (qsizetype i = 0; i < ALineas.size(); ++i) {
            if (!causa.patron.match(ALineas[i]).hasMatch())
                continue;
            QString ruta;
            // The file is taken from the matching line or up to three lines before it; the path
            // stays empty when none names one.
            for (qsizetype j = i; j >= 0 && j >= i - 3 && ruta.isEmpty(); --j)
                ruta = archivo.match(ALineas[j]).captured(1);
            return TvnxCausaFallo(causa.codigo, causa.texto(ruta));
        }
    return std::nullopt;
}

std::optional<TvnxCausaFallo> CausaApagada(const QStringList& ALineas)
{
    // Applied after removing the tool's prefix; the name may hold spaces, as "database
    // C:\Datos\X.FDB shutdown" gives "C:\Datos\X.FDB".
    static const QRegularExpression apagada = Patron("^database\\s+(.*\\S)\\s+shutdown$");
    for (const QString& linea : ALineas)
        if (const auto m = apagada.match(Mensaje(linea)); m.hasMatch())
            return TvnxCausaFallo(TvnxCausaFallo::TCodigo::Apagada, TvnxTextosCausa::Apagada(m.captured(1)));
    return std::nullopt;
}

} // namespace

TvnxCausaFallo TvnxCausaFallo::Leer(const QString& ASalida, const QString& AScript)
{
    // The causes are tried from the most specific, and the first one found is returned.
    const QStringList lineas = LineasDe(ASalida);
    if (auto causa = CausaUdf(lineas, AScript))
        return *causa;
    if (auto causa = CausaObjetoInvalido(lineas, AScript))
        return *causa;
    if (auto causa = CausaTablaAncha(lineas))
        return *causa;
    if (auto causa = CausaDelSistema(lineas))
        return *causa;
    if (auto causa = CausaApagada(lineas))
        return *causa;
    const QString primera = PrimeraLineaError(ASalida);
    // Output with no non-empty line gives a default-constructed cause.
    if (primera.isEmpty())
        return TvnxCausaFallo();
    return TvnxCausaFallo(TCodigo::Desconocida, TvnxTextosCausa::PrimerError(primera));
}

QString TvnxCausaFallo::PrimeraLineaError(const QString& ASalida)
{
    const QStringList lineas = LineasDe(ASalida);
    // First an "ERROR:" line, matched with case, that is not gbak's closing line and still has
    // text after its prefix.
    for (const QString& linea : lineas)
        if (linea.contains(QStringLiteral("ERROR:")) && !EsFinDeGbak(linea) && !Mensaje(linea).isEmpty())
            return linea;
    // Then, for isql, the line after the first "Statement failed" that is followed by text.
    for (qsizetype i = 0; i + 1 < lineas.size(); ++i)
        if (lineas[i].startsWith(QStringLiteral("Statement failed"), Qt::CaseInsensitive) && !lineas[i + 1].isEmpty())
            return lineas[i + 1];
    // Last, any non-empty line other than gbak's closing one.
    for (const QString& linea : lineas)
        if (!linea.isEmpty() && !EsFinDeGbak(linea))
            return linea;
    return QString();
}

QString TvnxCausaFallo::Clave(TCodigo ACodigo)
{
    // Ninguna and Desconocida both fall through to the same "desconocida" key.
    switch (ACodigo) {
    case TCodigo::Udf: return QStringLiteral("udf");
    case TCodigo::ObjetoInvalido: return QStringLiteral("objeto_invalido");
    case TCodigo::TablaAncha: return QStringLiteral("tabla_ancha");
    case TCodigo::Permisos: return QStringLiteral("permisos");
    case TCodigo::ArchivoEnUso: return QStringLiteral("archivo_en_uso");
    case TCodigo::DiscoLleno: return QStringLiteral("disco_lleno");
    case TCodigo::NoExiste: return QStringLiteral("no_existe");
    case TCodigo::Apagada: return QStringLiteral("apagada");
    case TCodigo::BloqueoNbackup: return QStringLiteral("bloqueo_nbackup");
    case TCodigo::UsuariosConectados: return QStringLiteral("usuarios_conectados");
    case TCodigo::Danada: return QStringLiteral("danada");
    case TCodigo::DatosDistintos: return QStringLiteral("datos_distintos");
    case TCodigo::EspacioInsuficiente: return QStringLiteral("espacio_insuficiente");
    case TCodigo::ArchivoNoConvertible: return QStringLiteral("archivo_no_convertible");
    case TCodigo::Cancelada: return QStringLiteral("cancelada");
    case TCodigo::Ninguna:
    case TCodigo::Desconocida:
        break;
    }
    return QStringLiteral("desconocida");
}

QString TvnxCausaFallo::Motivo(const QString& AMensaje) const
{
    const QStringList lineas = DividirLineasLog(AMensaje);
    const QString primera = lineas.isEmpty() ? QString() : lineas.first().trimmed();
    // With no cause line or no cause, only the message's first line is given, empty when the
    // message has no lines.
    if (Linea.isEmpty() || Codigo == TCodigo::Ninguna)
        return primera;
    // An unknown cause keeps the message in front: a first line "Falló Alfa" and Linea L give
    // "Falló Alfa L", or L alone when the first line is empty.
    if (Codigo == TCodigo::Desconocida)
        return primera.isEmpty() ? Linea : primera + QLatin1Char(' ') + Linea;
    // A known cause is described by its own line alone.
    return Linea;
}
