#pragma once
// Start-up of the desktop program. The conversion window is created first and
// left hidden, so that it is the application's main window; then the login is
// created and shown, not modally. The caller runs the event loop: the login
// proves the administrator's password and hands over to the conversion
// window; closing the login without that hand-over ends the program, and so
// does closing the conversion window. main() and the start-up tests build the
// program through this one class.
#include <memory>

class TQuillmastFrm;
class TvnxDlgLogin;

// The application's names and the suite's hooks into the windows (warning
// box, wait cursor). Once, after the application object exists.
void PrepararAplicacion();

class TQuillmastInicio {
public:
    TQuillmastInicio();
    ~TQuillmastInicio();
    TQuillmastInicio(const TQuillmastInicio&) = delete;
    TQuillmastInicio& operator=(const TQuillmastInicio&) = delete;

    TQuillmastFrm& FrmQuillmast() const { return *FFrmQuillmast; }
    TvnxDlgLogin& DlgLogin() const { return *FDlgLogin; }

private:
    std::unique_ptr<TQuillmastFrm> FFrmQuillmast;
    std::unique_ptr<TvnxDlgLogin> FDlgLogin;
};
