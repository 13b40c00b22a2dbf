#pragma once
// An ordered list of named text values kept one per line ("name=value"),
// with an optional precedence per entry ("@Pre:name=P|U") and an optional
// object per entry, saved to and loaded from a text file. Line breaks inside
// values are kept on the line as a five-character marker.
#include <QObject>
#include <QString>
#include <QStringConverter>
#include <QStringList>
#include <optional>
#include <vector>

class TvnxParametrosCaptura {
public:
    TvnxParametrosCaptura();
    ~TvnxParametrosCaptura();        // frees the attached objects
    TvnxParametrosCaptura(const TvnxParametrosCaptura&) = delete;
    TvnxParametrosCaptura& operator=(const TvnxParametrosCaptura&) = delete;

    QString PrecedenciaDefault() const { return FPrecedenciaDefault; }
    void SetPrecedenciaDefault(const QString& value) { FPrecedenciaDefault = value; }
    int Count() const { return static_cast<int>(FLista.size()); }
    QString ParamsText() const { return GetParamsText(); }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool value) { FCaseSensitive = value; }

    void SetParamValue(const QString& AParamName, const QString& AParamValue, const QString& APrecedencia = {});
    void SetParamPrecedencia(const QString& AParamName, const QString& APrecedencia);
    void SetParamObject(const QString& AParamName, QObject* AObjeto);
    QString GetParamName(int Index) const;
    QString GetParamValue(const QString& AParamName) const;
    QString GetParamValue(int Index) const;
    QString GetParamPrecedencia(const QString& AParamName) const;
    QString GetParamPrecedencia(int Index) const;
    QObject* GetParamObject(const QString& AParamName) const;
    QObject* GetParamObject(int Index) const;
    bool ParamExists(const QString& AParamName) const;
    void DeleteParam(const QString& AParamName);
    void Clear(bool LiberarObjetos);
    QString CalcParamDefault(const QString& AParamName, const QString& UltimoValorCapturado) const;
    QString GetParamsText() const;
    void SetParamsText(const QString& Value);
    bool SaveToFile(const QString& AFileName, QString& AMsgError) const;
    bool LoadFromFile(const QString& AFileName);

    // The line-break marker: character 30, "vnx", character 31.
    static QString Marcador();

private:
    struct Linea {
        QString Texto;             // name "=" value
        QObject* Objeto = nullptr; // not owned unless released by Clear(true)
    };
    int indexOf(const QString& name) const;
    void setEntry(const QString& name, const QString& value);
    static QString nameOf(const QString& line);
    static QString valueOf(const QString& line);
    void checkIndex(int index) const;

    std::vector<Linea> FLista;
    QString FPrecedenciaDefault = QStringLiteral("U");
    bool FCaseSensitive = false;
    // The encoding found when the list was last loaded from a file; none:
    // the system's 8-bit code page without byte-order mark.
    std::optional<QStringConverter::Encoding> FEncoding;
};
