// The conversion window over a data folder with "ñ" and accents in its path
// and in its companies' names, reached without a server name (a local
// connection): the list, the log and the conversion show and use the names
// as Config stores them.
#include "QuillmastFrm.h"

#include "ConversionTestSupport.h"
#include "vnxButton.h"
#include "vnxTestApp.h"

#include "MemTable.h"

#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

TEST(TQuillmastFrm, SpanishNamesListAndConvertThroughALocalConnection)
{
    ConversionFolder f(spanishFolderNames());
    f.createConfigIn("ISO8859_1", {"PEÑA", "CAFÉ Y MÁS"});
    f.createCompany("PEÑA");
    f.createCompany("CAFÉ Y MÁS");

    TQuillmastFrm frm;
    frm.TerminarAplicacion = [] {};
    frm.RecibirAcceso(f.datos(), QString(), q(testenv::fbUser()), q(testenv::fbPassword()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frm));
    EXPECT_EQ(companyRows(*frm.tblBasesDatos), (QStringList{"CAFÉ Y MÁS=S", "PEÑA=S"}));

    QTest::mouseClick(frm.btnMigrarBD, Qt::LeftButton);

    const QStringList log = frm.mmLog->toPlainText().split(QLatin1Char('\n'));
    for (const QString& linea : {QStringLiteral("Convirtiendo empresa CAFÉ Y MÁS"),
                                 QStringLiteral("Conversión de base de datos PEÑA exitosa."),
                                 QStringLiteral("Se convirtieron correctamente 3 bases de datos.")})
        EXPECT_TRUE(log.contains(linea)) << linea.toStdString() << "\n" << log.join('\n').toStdString();
    for (const char* bd : {"System/Config.fdb", "PEÑA.fdb", "CAFÉ Y MÁS.fdb"})
        EXPECT_EQ(ConversionFolder::odsOf(f.path(bd)), std::make_pair(13, 1)) << bd;
    EXPECT_EQ(f.readClients(f.path("ArchivarBDAnterior/PEÑA.fdb")), ConversionFolder::kDefaultClients);
}
