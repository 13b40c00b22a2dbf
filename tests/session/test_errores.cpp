/*
 * Checks the session's exception types: what each constructor stores, that the message reaches
 * generic qm::Exception and std::exception handlers as UTF-8, and that a handler for
 * TvnxExceptionBaseDatos catches only that type.
 */
#include "Excepciones.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(TvnxException, FullConstructorKeepsMessageAndContext)
{
    // The message carries CRLF and accented letters and must come back verbatim.
    const TvnxExceptionBaseDatos e(QStringLiteral("Línea uno\r\nLínea dos"), 10, QStringLiteral("TvnxSesionBDFirebird"),
                                   QStringLiteral("TomarSemaforo"), QStringLiteral("CLAVE"));
    EXPECT_EQ(e.Message(), QStringLiteral("Línea uno\r\nLínea dos"));
    EXPECT_EQ(e.CodigoError(), 10);
    EXPECT_EQ(e.Clase(), QStringLiteral("TvnxSesionBDFirebird"));
    EXPECT_EQ(e.Operacion(), QStringLiteral("TomarSemaforo"));
    EXPECT_EQ(e.Referencia(), QStringLiteral("CLAVE"));
}

TEST(TvnxException, ShortConstructorLeavesClassAndOperationEmpty)
{
    const TvnxException e(QStringLiteral("Mensaje"), 4, QStringLiteral("ref"));
    EXPECT_EQ(e.Message(), QStringLiteral("Mensaje"));
    EXPECT_EQ(e.CodigoError(), 4);
    EXPECT_TRUE(e.Clase().isEmpty());
    EXPECT_TRUE(e.Operacion().isEmpty());
    EXPECT_EQ(e.Referencia(), QStringLiteral("ref"));
}

TEST(TvnxException, GeneralHandlersSeeTheWholeMessage)
{
    // The same accented text must come out unchanged through qm::Exception::message and through
    // std::exception::what read as UTF-8.
    try {
        throw TvnxExceptionBaseDatos(QStringLiteral("contraseña inválida"), 3, QStringLiteral("TvnxSesionBDFirebird"),
                                     QStringLiteral("Conectar"), QString());
    } catch (const qm::Exception& e) {
        EXPECT_EQ(QString::fromStdString(e.message()), QStringLiteral("contraseña inválida"));
    }
    try {
        throw TvnxExceptionBaseDatos(QStringLiteral("contraseña inválida"), 3, QString());
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("contraseña inválida"));
    }
}

TEST(TvnxException, DatabaseHandlerDoesNotCatchPlainErrors)
{
    // The generic lambda throws a copy of whatever type it is given. The database handler comes
    // first, so "general" means the thrown type is not a TvnxExceptionBaseDatos.
    auto lanzar = [](auto error) {
        try {
            throw error;
        } catch (const TvnxExceptionBaseDatos&) {
            return QStringLiteral("base de datos");
        } catch (const std::exception&) {
            return QStringLiteral("general");
        }
    };
    // Both a plain qm::Exception and a TvnxException fall through to the std::exception handler;
    // only the database type is caught by the first handler.
    EXPECT_EQ(lanzar(qm::Exception("Ocurrió un error al validar el usuario y contraseña: ")), QStringLiteral("general"));
    EXPECT_EQ(lanzar(TvnxException(QStringLiteral("m"), 0, QString())), QStringLiteral("general"));
    EXPECT_EQ(lanzar(TvnxExceptionBaseDatos(QStringLiteral("m"), 0, QString())), QStringLiteral("base de datos"));
}
