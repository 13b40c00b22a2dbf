// The two dialog templates: what their creation and show steps give a
// window, the bring-to-front timer, the DPI message and reading a record.
#include "vnxTestApp.h"

#include "DATestSupport.h"
#include "DADataset.h"
#include "TDlgTemplateForm.h"
#include "TvnxDlgTemplateFormConver.h"
#include "TvnxFrame.h"
#include "vnxEdit.h"
#include "vnxEscalamiento.h"
#include "vnxMenus.h"

#include <QScreen>
#include <QTest>

namespace {

// A window of the point-of-sale family: its dialogs follow the main window's zoom.
class TVentasDocForm : public QWidget {
    Q_OBJECT
};

// A descendant as the suite writes them: controls first, then the creation steps.
class TDlgPrueba : public TDlgTemplateForm {
    Q_OBJECT
public:
    // Passes Derivada{} and calls FormCreate at the end of its own constructor, once the controls
    // exist. The template's creation steps therefore reach edtNombre and the edit inside the
    // frame, and both end up with popup menus.
    explicit TDlgPrueba(QWidget* AOwner, bool aEscalar = true)
        : TDlgTemplateForm(AOwner, Derivada{}), FEscalar(aEscalar)
    {
        edtNombre = new TvnxEdit(this);
        edtNombre->setGeometry(8, 8, 200, 21);
        marco = new TvnxFrame(this);
        marco->setGeometry(8, 40, 200, 60);
        // Given tab focus on purpose. The focus test expects the template to turn it into NoFocus.
        marco->setFocusPolicy(Qt::TabFocus);
        edtDentro = new TvnxEdit(marco);
        edtDentro->setGeometry(4, 4, 100, 21);
        FormCreate();
    }

    TvnxEdit* edtNombre;
    TvnxFrame* marco;
    TvnxEdit* edtDentro;
    int terminaciones = 0;
    QObject* ultimoSender = nullptr;

protected:
    // The base steps run first, so the values set after them win: Accept ends with HelpContext 0
    // while Cancel keeps the template's 1002.
    void FormCreate() override
    {
        TDlgTemplateForm::FormCreate();
        btnAceptar->HelpContext = 0;
        SetAplicarEscalaVisual(FEscalar);
    }
    // Counts the calls and records the sender. With scaling on, showing the dialog calls this
    // once, with the dialog itself as sender. With scaling off it is never called.
    void DoTerminaEscala(QObject* Sender) override
    {
        ++terminaciones;
        ultimoSender = Sender;
    }

private:
    // Read only in FormCreate, to choose whether visual scaling applies.
    bool FEscalar;
};

class TDlgConverPrueba : public TvnxDlgTemplateFormConver {
    Q_OBJECT
public:
    // The same build order as TDlgPrueba, on the converter template.
    explicit TDlgConverPrueba(QWidget* AOwner) : TvnxDlgTemplateFormConver(AOwner, Derivada{})
    {
        edtNombre = new TvnxEdit(this);
        FormCreate();
    }
    TvnxEdit* edtNombre;
};

// Waits (with a deadline) until the condition holds.
bool Esperar(const std::function<bool()>& aCondicion)
{
    // Processes events until the condition holds, or returns false after 30 seconds.
    return QTest::qWaitFor(aCondicion, 30000);
}

} // namespace

TEST(DlgTemplates, GeneralTemplateWithoutOwnerHasItsDesignAndCreationSettings)
{
    TDlgTemplateForm dlg;
    // With no owner, the dialog does not follow the main window's scale.
    EXPECT_FALSE(dlg.EscalarByFormaPrincipal());
    EXPECT_TRUE(dlg.AplicarEscalaVisual());
    EXPECT_EQ(dlg.btnAceptar->HelpContext, 1001);
    EXPECT_EQ(dlg.btnCancelar->HelpContext, 1002);
    EXPECT_EQ(dlg.btnAceptar->text(), QStringLiteral("&Aceptar"));
    EXPECT_EQ(dlg.btnCancelar->text(), QStringLiteral("Cancelar"));
    EXPECT_EQ(dlg.btnAceptar->geometry(), QRect(280, 8, 75, 22));
    EXPECT_EQ(dlg.btnCancelar->geometry(), QRect(280, 36, 75, 22));
    EXPECT_EQ(dlg.size(), QSize(362, 159));
    EXPECT_EQ(dlg.entrtbDlg->text(), QStringLiteral("ET"));
    EXPECT_FALSE(dlg.tmrBringToFront->isActive());
    EXPECT_EQ(dlg.tmrBringToFront->interval(), 1000);
    // The creation top is recorded before the window is shown, so it equals the current y.
    EXPECT_EQ(dlg.TopInicial(), dlg.y());
    EXPECT_EQ(dlg.font().pixelSize(), 11);

    // OK and Cancel carry the modal results.
    dlg.show();
    // Shown first, since clicking Accept and pressing Escape only set a result on a dialog that is
    // open.
    dlg.btnAceptar->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    dlg.show();
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(dlg.isVisible());
}

TEST(DlgTemplates, DialogsOfPointOfSaleWindowsFollowTheMainWindowsScale)
{
    // The two owners differ only in their class, so the owner's class alone decides whether the
    // dialog follows the main window's scale.
    TVentasDocForm ventas;
    QWidget otra;
    TDlgTemplateForm deVentas(&ventas);
    TDlgTemplateForm deOtra(&otra);
    EXPECT_TRUE(deVentas.EscalarByFormaPrincipal());
    EXPECT_FALSE(deOtra.EscalarByFormaPrincipal());
}

TEST(DlgTemplates, DescendantRunsTheTemplateStepsFirstAndScalingNotifiesItsEnd)
{
    TDlgPrueba dlg(nullptr);
    EXPECT_EQ(dlg.btnAceptar->HelpContext, 0);
    EXPECT_EQ(dlg.btnCancelar->HelpContext, 1002);
    // The edits got the standard menus of the general template's variant.
    TvnxPopupMenuBase* menu = PopupMenuDe(dlg.edtNombre);
    ASSERT_NE(menu, nullptr);
    // The general template gives its edits variant A; the converter's edits get variant B.
    EXPECT_EQ(menu->Variante(), TvnxVarianteMenu::A);
    ASSERT_NE(PopupMenuDe(dlg.edtDentro), nullptr);

    dlg.show();
    EXPECT_EQ(dlg.terminaciones, 1);
    EXPECT_EQ(dlg.ultimoSender, &dlg);
}

TEST(DlgTemplates, DescendantThatTurnsScalingOffIsNotScaledNorNotified)
{
    // Forced to 144 so any scaling would change the sizes checked. Only EXPECTs follow, so the
    // reset to 0 at the end always runs.
    TvnxEscalamientoFuncs::FijarPixelesPorPulgada(144);
    TDlgPrueba dlg(nullptr, false);
    dlg.show();
    EXPECT_EQ(dlg.terminaciones, 0);
    EXPECT_EQ(dlg.size(), QSize(362, 159));
    EXPECT_EQ(dlg.edtNombre->geometry(), QRect(8, 8, 200, 21));
    TvnxEscalamientoFuncs::FijarPixelesPorPulgada(0);
}

TEST(DlgTemplates, FramesNeverTakeTheFocusThroughTab)
{
    TDlgPrueba dlg(nullptr);
    dlg.show();
    dlg.activateWindow();
    // Tab only moves focus within the active window, so the test waits until the dialog is active.
    ASSERT_TRUE(Esperar([&] { return QApplication::activeWindow() == &dlg; }));
    EXPECT_EQ(dlg.marco->focusPolicy(), Qt::NoFocus);
    dlg.edtNombre->setFocus();
    QSet<QWidget*> visitados;
    // Eight Tab presses are enough to cycle through the dialog's focusable controls. The edit
    // inside the frame is reached while the frame itself never is.
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visitados.insert(QApplication::focusWidget());
    }
    EXPECT_FALSE(visitados.contains(dlg.marco));
    EXPECT_TRUE(visitados.contains(dlg.edtDentro));
}

TEST(DlgTemplates, WindowBelowTheWorkAreaComesBackToItsCreationTopAtTheNextTick)
{
    TDlgTemplateForm dlg;
    dlg.show();
    const int topInicial = dlg.TopInicial();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Moved 50 pixels below the bottom of the screen's work area.
    dlg.move(dlg.x(), area.bottom() + 50);
    ASSERT_EQ(dlg.y(), area.bottom() + 50);
    // The interval is shortened from 1000 ms to 20 ms so the tick comes quickly.
    dlg.tmrBringToFront->setInterval(20);
    dlg.tmrBringToFront->start();
    EXPECT_TRUE(Esperar([&] { return dlg.y() == topInicial; })) << dlg.y();
    // The timer keeps running after bringing the window forward.
    EXPECT_TRUE(dlg.tmrBringToFront->isActive());
}

TEST(DlgTemplates, DpiChangeMessageIsAnsweredWithZeroAndOthersPass)
{
    // 77 is a marker that shows whether the handler wrote the result.
    qintptr resultado = 77;
    // For 0x02E0 the handler claims the message and writes 0. For 0x0005 it returns false and
    // leaves the result untouched.
    EXPECT_TRUE(TDlgTemplateForm::WMDpiChanged(0x02E0, &resultado));
    EXPECT_EQ(resultado, 0);
    resultado = 77;
    EXPECT_FALSE(TDlgTemplateForm::WMDpiChanged(0x0005, &resultado));
    EXPECT_EQ(resultado, 77);
}

TEST(DlgTemplates, ConverterTemplateHasTheSameFrameWithoutScalingOrTimer)
{
    TvnxEscalamientoFuncs::FijarPixelesPorPulgada(144);
    QWidget owner;
    TDlgConverPrueba dlg(&owner);
    EXPECT_EQ(dlg.btnAceptar->HelpContext, 1001);
    EXPECT_EQ(dlg.btnCancelar->HelpContext, 1002);
    EXPECT_EQ(dlg.size(), QSize(362, 159));
    // The converter template creates no bring-to-front timer and is not a TDlgTemplateForm. At 144
    // pixels per inch its size still does not change when shown.
    EXPECT_EQ(dlg.findChild<QTimer*>(QStringLiteral("tmrBringToFront")), nullptr);
    EXPECT_EQ(qobject_cast<TDlgTemplateForm*>(&dlg), nullptr);
    TvnxPopupMenuBase* menu = PopupMenuDe(dlg.edtNombre);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->Variante(), TvnxVarianteMenu::B);
    dlg.show();
    EXPECT_EQ(dlg.size(), QSize(362, 159));
    TvnxEscalamientoFuncs::FijarPixelesPorPulgada(0);
}

TEST(DlgTemplates, LeerElementoAnswersWhetherTheIdentifierExists)
{
    datest::TestDb testDb;
    testDb.Exec({QStringLiteral("CREATE TABLE CLIENTES (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20))")});
    testDb.Exec({QStringLiteral("INSERT INTO CLIENTES VALUES (7, 'Ana')")});
    datest::Session s(testDb);
    TvnxDADataset datos;
    datos.SetDatabase(s.Db.get());
    datos.SelectSQL() << QStringLiteral("SELECT ID, NOMBRE FROM CLIENTES WHERE ID = :ID");

    TDlgTemplateForm dlg;
    // With an existing identifier it returns true and leaves the dataset on that row. For a
    // missing one it returns false, and the dataset stays active.
    EXPECT_TRUE(dlg.LeerElemento(&datos, 7));
    EXPECT_EQ(datos.FieldByName(QStringLiteral("NOMBRE"))->AsString(), QStringLiteral("Ana"));
    EXPECT_FALSE(dlg.LeerElemento(&datos, 8));
    EXPECT_TRUE(datos.Active());
}

#include "test_DlgTemplates.moc"
