// Pictures stored in and read back from a blob column of a real database.
#include "vnxTestApp.h"

#include "DATestSupport.h"
#include "vnxImageManager.h"
#include "vnxImagen.h"

#include <QBuffer>

// Runs against a real database. TestDb holds the FOTOS table created here, and Session opens the
// connection both queries use.
TEST(ManejadorImagenesBD, APictureTravelsThroughABlobColumn)
{
    datest::TestDb testDb;
    testDb.Exec({QStringLiteral("CREATE TABLE FOTOS (ID INTEGER, FOTO BLOB SUB_TYPE BINARY)")});
    datest::Session s(testDb);

    QImage original(40, 30, QImage::Format_RGB32);
    original.fill(QColor(10, 120, 200));
    TvnxImagen imagen;
    // Loading from a QImage with TvnxFormatoImagen::Png makes the control encode PNG when SetParam
    // writes it.
    ASSERT_TRUE(TvnxManejadorImagenes::GetImage(&imagen, original, TvnxFormatoImagen::Png, TvnxInterpolacion::Linear));

    TvnxDAQuery insertar;
    insertar.SetDatabase(s.Db.get());
    insertar.SQL() << QStringLiteral("INSERT INTO FOTOS VALUES (:ID, :FOTO)");
    insertar.ParamByName("ID")->SetAsInteger(1);
    // Row 1 gets the picture's bytes; row 2 below gets null from the empty stream.
    ASSERT_TRUE(TvnxManejadorImagenes::SetParam(*insertar.ParamByName("FOTO"), &imagen));
    insertar.ExecQuery();
    insertar.ParamByName("ID")->SetAsInteger(2);
    QBuffer vacio;
    ASSERT_TRUE(TvnxManejadorImagenes::SetParam(*insertar.ParamByName("FOTO"), &vacio));
    insertar.ExecQuery();

    TvnxDAQuery leer;
    leer.SetDatabase(s.Db.get());
    leer.SQL() << QStringLiteral("SELECT ID, FOTO FROM FOTOS ORDER BY ID");
    leer.ExecQuery();
    // ORDER BY ID puts the picture row first and the null row second.
    ASSERT_FALSE(leer.Eof());
    TvnxImagen leida;
    ASSERT_TRUE(TvnxManejadorImagenes::GetImage(&leida, *leer.FieldByName("FOTO"), TvnxFormatoImagen::Other,
                                                TvnxInterpolacion::Linear));
    EXPECT_EQ(leida.Picture().size(), QSize(40, 30));
    // PNG is lossless, so the exact fill colour survives the database round trip.
    EXPECT_EQ(leida.Picture().pixelColor(20, 15), QColor(10, 120, 200));

    // The empty stream was stored as null: no picture comes back.
    leer.Next();
    ASSERT_FALSE(leer.Eof());
    EXPECT_TRUE(leer.FieldByName("FOTO")->IsNull());
    EXPECT_FALSE(TvnxManejadorImagenes::GetImage(&leida, *leer.FieldByName("FOTO"), TvnxFormatoImagen::Other,
                                                 TvnxInterpolacion::Linear));
}
