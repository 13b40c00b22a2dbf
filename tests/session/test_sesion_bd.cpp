/*
 * Exercises what TvnxSesionBD adds on top of its abstract interface, through a stub whose
 * overrides do nothing except record integer and null query parameters. Two tests cover the single
 * main transaction: IniciaTranUnica gives ownership to the run-time class of the first object, and
 * only an object of that class ends it with TerminaTranUnica. A last test checks that
 * AmbitoOcupado scopes nest in the installed IndicacionOcupado and unwind on exceptions.
 */
#include "IndicacionOcupado.h"
#include "IndicacionContada.h"
#include "SesionBD.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Only what the base class adds is under test here; the rest records or does nothing.
class SesionDePrueba : public TvnxSesionBD {
public:
    // Each recorded call as text, in call order, so a test can compare the whole sequence at once.
    QStringList llamadas;

    void Conectar() override {}
    void Desconectar() override {}
    bool SesionConectada() override { return false; }
    bool ValidarUsuario(const QString&, const QString&) override { return false; }
    void SetQuery(const QString&) override {}
    void SetQueryParamAsString(const QString&, const QString&) override {}
    // Only this setter and SetQueryParamToNull record anything, since they are the two that
    // SetQueryParamAsId is expected to reach.
    void SetQueryParamAsInteger(const QString& n, qint32 v) override { llamadas << QStringLiteral("int %1=%2").arg(n).arg(v); }
    void SetQueryParamAsDouble(const QString&, double) override {}
    void SetQueryParamAsBoolean(const QString&, bool) override {}
    void SetQueryParamAsDate(const QString&, const QDate&) override {}
    void SetQueryParamAsDateTime(const QString&, const QDateTime&) override {}
    void SetQueryParamAsVariant(const QString&, const QVariant&) override {}
    void SetQueryParamToNull(const QString& n) override { llamadas << QStringLiteral("null %1").arg(n); }
    void SetQueryParamAsStream(const QString&, QIODevice&) override {}
    void EjecutarQuery(TvnxMemTable*) override {}
    void SetProc(const QString&) override {}
    void SetProcParamAsString(const QString&, const QString&) override {}
    void SetProcParamAsInteger(const QString&, qint32) override {}
    void SetProcParamAsDouble(const QString&, double) override {}
    void SetProcParamAsBoolean(const QString&, bool) override {}
    void SetProcParamAsDate(const QString&, const QDate&) override {}
    void SetProcParamAsDateTime(const QString&, const QDateTime&) override {}
    void SetProcParamToNull(const QString&) override {}
    void EjecutarProc() override {}
    QString GetProcParamAsString(const QString&) override { return {}; }
    qint32 GetProcParamAsInteger(const QString&) override { return 0; }
    double GetProcParamAsDouble(const QString&) override { return 0; }
    bool GetProcParamAsBoolean(const QString&) override { return false; }
    QDateTime GetProcParamAsDate(const QString&) override { return {}; }
    QDateTime GetProcParamAsDateTime(const QString&) override { return {}; }
    void SetTransactionType(TvnxTransactionType, bool) override {}
    void StartTransaction(const SenderClass&) override {}
    void CommitTransaction(const SenderClass&) override {}
    void RollbackTransaction(const SenderClass&) override {}
    void TomarSemaforo(const QString&) override {}
    void LiberarSemaforo(const QString&) override {}
    qint32 GenId(const QString&) override { return 0; }
    QDateTime GetFechaHoraServer() override { return {}; }
};

// Two unrelated polymorphic classes used as callers. The virtual destructor lets the run-time
// class be told apart from the static one.
struct VentanaA {
    virtual ~VentanaA() = default;
};
struct VentanaB {
    virtual ~VentanaB() = default;
};
// Derived from VentanaA to show that ownership follows the dynamic type, not the static type of
// the reference.
struct VentanaHijaDeA : VentanaA {};

} // namespace

// A zero id becomes a null parameter. Any other value, negative included, is sent as an integer.
TEST(TvnxSesionBD, IdZeroIsSentAsNull)
{
    SesionDePrueba s;
    s.SetQueryParamAsId(QStringLiteral("ID"), 0);
    s.SetQueryParamAsId(QStringLiteral("ID"), 7);
    s.SetQueryParamAsId(QStringLiteral("ID"), -1);
    EXPECT_EQ(s.llamadas, (QStringList{"null ID", "int ID=7", "int ID=-1"}));
}

// Ownership is per class. A second start fails even from the owner's class, ending fails for
// another class, and any object of the owner's class ends it. Once ended, nothing is owned, so a
// further end returns false.
TEST(TvnxSesionBD, TheFirstClassToStartOwnsTheTransaction)
{
    SesionDePrueba s;
    VentanaA a1, a2;
    VentanaB b;
    EXPECT_TRUE(s.IniciaTranUnica(a1));
    EXPECT_TRUE(s.TranUnica());
    EXPECT_FALSE(s.IniciaTranUnica(b));
    EXPECT_FALSE(s.IniciaTranUnica(a2));   // already owned, even by the same class
    EXPECT_FALSE(s.TerminaTranUnica(b));
    EXPECT_TRUE(s.TranUnica());
    // TerminaTranUnica accepts a pointer as well as a reference.
    EXPECT_TRUE(s.TerminaTranUnica(&a2));  // another object of the owner's class
    EXPECT_FALSE(s.TranUnica());
    EXPECT_FALSE(s.TerminaTranUnica(a1));  // nothing owned any more
}

TEST(TvnxSesionBD, OwnershipFollowsTheRunTimeClass)
{
    SesionDePrueba s;
    VentanaHijaDeA hija;
    // comoBase has static type VentanaA but run-time class VentanaHijaDeA, so a plain VentanaA
    // cannot end the transaction this reference started.
    const VentanaA& comoBase = hija;
    VentanaA a;
    ASSERT_TRUE(s.IniciaTranUnica(comoBase));
    EXPECT_FALSE(s.TerminaTranUnica(a));
    EXPECT_TRUE(s.TerminaTranUnica(&hija));
    // The session object itself can be the owner, and a VentanaA is again refused.
    ASSERT_TRUE(s.IniciaTranUnica(s));
    EXPECT_FALSE(s.TerminaTranUnica(a));
    EXPECT_TRUE(s.TerminaTranUnica(&s));
}

// Depth rises with each nested AmbitoOcupado and falls as each one leaves, including when the
// inner scope unwinds through the exception. veces counts entries, two here.
TEST(IndicacionOcupado, EveryWayOutRestoresThePreviousState)
{
    IndicacionContada indicacion;
    // Installed before any scope opens.
    IndicacionOcupado::Instalar(&indicacion);
    {
        AmbitoOcupado exterior;
        EXPECT_EQ(indicacion.profundidad, 1);
        try {
            AmbitoOcupado interior;
            EXPECT_EQ(indicacion.profundidad, 2);
            throw std::runtime_error("falla");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(indicacion.profundidad, 1);
    }
    EXPECT_EQ(indicacion.profundidad, 0);
    EXPECT_EQ(indicacion.veces, 2);
    // With nullptr installed, a scope reports nowhere, which veces staying at 2 confirms.
    IndicacionOcupado::Instalar(nullptr);
    { AmbitoOcupado sinIndicacion; }
    EXPECT_EQ(indicacion.veces, 2);
}
