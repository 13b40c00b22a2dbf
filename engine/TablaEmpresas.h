#pragma once
// The company table the conversion window's grid, the command line and the
// run share: one row per company still to convert, SELECCIONADO ("S"/"N")
// first, NOMBRE_CORTO (up to 50 characters) second. The only place that
// spells its field names and its "S"/"N": everything that reads or changes
// the table goes through here.
#include <QString>
#include <QStringList>

class TvnxMemTable;

class TvnxTablaEmpresas {
public:
    static QString CampoSeleccionado();
    static QString CampoNombre();
    // The value SELECCIONADO holds for a selected row ("S") and for the rest ("N").
    static QString ValorSeleccionado(bool ASeleccionada);

    // Defines and opens the table.
    static void Definir(TvnxMemTable& ATabla);
    // Appends ANombre, selected.
    static void Agregar(TvnxMemTable& ATabla, const QString& ANombre);

    // Every row selected (AValor) or none.
    static void SeleccionarTodas(TvnxMemTable& ATabla, bool AValor);
    // Selects exactly the companies named in ANombres (names trimmed and
    // compared without regard to letter case) and unselects every other row.
    // Returns the names that are not in the table, in the order given and
    // each once; the rows are changed all the same.
    static QStringList Seleccionar(TvnxMemTable& ATabla, const QStringList& ANombres);

    // Reads that leave the current row where it is (the grid shows it).
    static int ContarSeleccionadas(const TvnxMemTable& ATabla);
    static QStringList Seleccionadas(const TvnxMemTable& ATabla);
    static QStringList Nombres(const TvnxMemTable& ATabla);
};
