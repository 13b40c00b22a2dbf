/*
 * Keeps what a run's progress line shows: when the run started and which databases are under way,
 * each with its own start. IniciarBD starts the run itself when Iniciar was not called, Terminadas
 * drops finished names, and Texto measures every time against the instant it is given.
 */
#include "AvanceCorrida.h"

#include <QStringList>

void TvnxAvanceCorrida::Iniciar(Reloj::time_point AAhora)
{
    FIniciada = true;
    FInicio = AAhora;
    FEnCurso.clear();
}

void TvnxAvanceCorrida::IniciarBD(const QString& ANombre, Reloj::time_point AAhora)
{
    // The run's start then becomes the first database's start.
    if (!FIniciada)
        Iniciar(AAhora);
    FEnCurso << EnCurso{ANombre, AAhora};
}

void TvnxAvanceCorrida::Terminadas(const QList<TvnxResultadoBD>& AResultados)
{
    // removeIf drops every entry with the result's name, so a name started twice goes at once; a
    // name not under way is ignored.
    for (const TvnxResultadoBD& r : AResultados)
        FEnCurso.removeIf([&r](const EnCurso& AEnCurso) { return AEnCurso.Nombre == r.Nombre; });
}

QString TvnxAvanceCorrida::Duracion(std::chrono::seconds ATiempo)
{
    // A time before the start counts as zero. 59 s gives "0:59"; 3725 s gives "1:02:05" (3725/3600
    // = 1, 62 % 60 = 2, 3725 % 60 = 5).
    const auto s = std::max<long long>(ATiempo.count(), 0);
    if (s >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(s / 3600)
            .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
            .arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString TvnxAvanceCorrida::Texto(Reloj::time_point AAhora) const
{
    if (!FIniciada)
        return QString();
    const auto desde = [&AAhora](Reloj::time_point AInicio) {
        return Duracion(std::chrono::duration_cast<std::chrono::seconds>(AAhora - AInicio));
    };
    QStringList partes;
    for (const EnCurso& e : FEnCurso)
        partes << e.Nombre + QLatin1Char(' ') + desde(e.Inicio);
    const QString total = QStringLiteral("total ") + desde(FInicio);
    return partes.isEmpty() ? total : partes.join(QStringLiteral(", ")) + QStringLiteral(" · ") + total;
}

QString TvnxAvanceCorrida::Nombres() const
{
    QStringList nombres;
    for (const EnCurso& e : FEnCurso)
        nombres << e.Nombre;
    return nombres.join(QStringLiteral(", "));
}
