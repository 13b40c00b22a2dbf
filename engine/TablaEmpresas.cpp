/*
 * Keeps the company table in step through two kinds of access. Changes walk the table's cursor
 * with First, Next, Edit and Post. Reads go through CellValue by row index, so the row the grid
 * shows is not moved. Every field name and every "S"/"N" value comes from the three helpers at the
 * top.
 */
#include "TablaEmpresas.h"

#include "MemTable.h"

namespace {

// Looks up the field's index by name on every call and converts the cell to text, so it can be
// compared with ValorSeleccionado.
QString Celda(const TvnxMemTable& ATabla, int AFila, const QString& ACampo)
{
    return ATabla.CellValue(AFila, ATabla.FieldIndex(ACampo)).toString();
}

} // namespace

QString TvnxTablaEmpresas::CampoSeleccionado() { return QStringLiteral("SELECCIONADO"); }
QString TvnxTablaEmpresas::CampoNombre() { return QStringLiteral("NOMBRE_CORTO"); }

QString TvnxTablaEmpresas::ValorSeleccionado(bool ASeleccionada)
{
    return ASeleccionada ? QStringLiteral("S") : QStringLiteral("N");
}

// This has to run before Agregar: both fields are defined, SELECCIONADO first, and only then is
// the table opened.
void TvnxTablaEmpresas::Definir(TvnxMemTable& ATabla)
{
    ATabla.AddFieldDef(CampoSeleccionado(), ftString, 1);
    ATabla.AddFieldDef(CampoNombre(), ftString, 50);
    ATabla.Open();
}

void TvnxTablaEmpresas::Agregar(TvnxMemTable& ATabla, const QString& ANombre)
{
    ATabla.Append();
    ATabla.FieldByName(CampoNombre())->SetAsString(ANombre);
    ATabla.FieldByName(CampoSeleccionado())->SetAsString(ValorSeleccionado(true));
    ATabla.Post();
}

void TvnxTablaEmpresas::SeleccionarTodas(TvnxMemTable& ATabla, bool AValor)
{
    // The cursor is left past the last row when the loop ends; the earlier current row is not
    // restored.
    for (ATabla.First(); !ATabla.Eof(); ATabla.Next()) {
        ATabla.Edit();
        ATabla.FieldByName(CampoSeleccionado())->SetAsString(ValorSeleccionado(AValor));
        ATabla.Post();
    }
}

QStringList TvnxTablaEmpresas::Seleccionar(TvnxMemTable& ATabla, const QStringList& ANombres)
{
    // Names as an operator types them: blanks around them do not count, nor does letter case.
    QStringList pedidas;
    for (const QString& nombre : ANombres)
        pedidas << nombre.trimmed();
    for (ATabla.First(); !ATabla.Eof(); ATabla.Next()) {
        ATabla.Edit();
        // The stored name is compared without trimming, while the requested names were trimmed; "
        // acme " selects a row holding "ACME", but a row holding "ACME " is not selected.
        ATabla.FieldByName(CampoSeleccionado())
            ->SetAsString(ValorSeleccionado(pedidas.contains(ATabla.FieldByName(CampoNombre())->AsString(),
                                                             Qt::CaseInsensitive)));
        ATabla.Post();
    }
    const QStringList listadas = Nombres(ATabla);
    QStringList faltantes;
    // A name asked for twice in different case, "acme" and "ACME", is reported once, in the
    // spelling it first had.
    for (const QString& nombre : pedidas)
        if (!listadas.contains(nombre, Qt::CaseInsensitive) && !faltantes.contains(nombre, Qt::CaseInsensitive))
            faltantes << nombre;
    return faltantes;
}

int TvnxTablaEmpresas::ContarSeleccionadas(const TvnxMemTable& ATabla)
{
    return static_cast<int>(Seleccionadas(ATabla).size());
}

QStringList TvnxTablaEmpresas::Seleccionadas(const TvnxMemTable& ATabla)
{
    QStringList nombres;
    for (int fila = 0; fila < ATabla.RecordCount(); ++fila)
        if (Celda(ATabla, fila, CampoSeleccionado()) == ValorSeleccionado(true))
            nombres << Celda(ATabla, fila, CampoNombre());
    return nombres;
}

QStringList TvnxTablaEmpresas::Nombres(const TvnxMemTable& ATabla)
{
    QStringList nombres;
    for (int fila = 0; fila < ATabla.RecordCount(); ++fila)
        nombres << Celda(ATabla, fila, CampoNombre());
    return nombres;
}
