// Stands in for the Windows calculator in the controls' tests: writes the
// folder it was started in to "iniciada" beside itself, then ends.
#include <windows.h>

#include <string>

int main()
{
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (length == 0 || length == MAX_PATH)
        return 1;
    std::wstring marca(self, length);
    marca = marca.substr(0, marca.find_last_of(L"\\/") + 1) + L"iniciada";
    wchar_t carpeta[MAX_PATH];
    const DWORD largo = ::GetCurrentDirectoryW(MAX_PATH, carpeta);
    if (largo == 0 || largo >= MAX_PATH)
        return 1;
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, carpeta, int(largo), nullptr, 0, nullptr, nullptr);
    std::string texto(std::size_t(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, carpeta, int(largo), texto.data(), bytes, nullptr, nullptr);
    const HANDLE archivo = ::CreateFileW(marca.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (archivo == INVALID_HANDLE_VALUE)
        return 1;
    DWORD escritos = 0;
    const bool ok = ::WriteFile(archivo, texto.data(), DWORD(texto.size()), &escritos, nullptr) && escritos == texto.size();
    ::CloseHandle(archivo);
    return ok ? 0 : 1;
}
