#pragma once
// Shared by the program's window tests: pictures of the windows for looking
// at after a test run, connections and the remembered connection in the
// test's own settings folders, and the text of the suite's message box.
#include "TvnxConexiones.h"
#include "TvnxDlgLogin.h"
#include "TxmlRegistry.h"
#include "vnxDialogos.h"

#include <QDir>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace apptest {

// Saves a picture of AVentana as ANombre.png in the build's screenshots folder.
inline void Captura(QWidget& AVentana, const QString& ANombre)
{
    QDir().mkpath(QStringLiteral(QUILLMAST_SCREENSHOT_DIR));
    EXPECT_TRUE(AVentana.grab().save(QStringLiteral(QUILLMAST_SCREENSHOT_DIR "/") + ANombre + QStringLiteral(".png")));
}

// Adds a connection to the machine-wide catalogue and saves it.
inline void GuardarConexion(const QString& ANombre, qm::TTipoAcceso ATipo, const QString& AServidor,
                            const QString& ACarpeta)
{
    qm::TvnxConexiones conexiones;
    ASSERT_TRUE(conexiones.Add(ANombre, ATipo, AServidor, qm::prTCP, ACarpeta));
    conexiones.Save();
}

// Writes the user's remembered connection as the login keeps it.
inline void Recordar(const QString& AConexion)
{
    qm::TxmlRegistry registro;
    registro.SetRootKey(qm::HKEY_CURRENT_USER);
    ASSERT_TRUE(registro.OpenKey(TvnxDlgLogin::ClaveConfiguracion(), true));
    registro.WriteString(QStringLiteral("Conexión"), AConexion);
    registro.CloseKey();
}

// A value the login remembered for the user ("Usuario", "Conexión").
inline QString Recordada(const QString& AValor)
{
    qm::TxmlRegistry registro;
    registro.SetRootKey(qm::HKEY_CURRENT_USER);
    registro.OpenKey(TvnxDlgLogin::ClaveConfiguracion(), false);
    return registro.ReadString(AValor);
}

inline QString TextoMensaje(const TMessageForm& AMensaje)
{
    const auto* etiqueta = AMensaje.findChild<QLabel*>(QStringLiteral("Message"));
    return etiqueta ? etiqueta->text() : QString();
}

} // namespace apptest
