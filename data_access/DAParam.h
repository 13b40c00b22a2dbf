#pragma once
// Statement parameters: a named value with its direction, and the ordered,
// name-addressed collection a statement keeps them in.
#include "DAValue.h"

#include <memory>
#include <vector>

class TvnxDAParam : public TvnxDAValue {
public:
    explicit TvnxDAParam(const QString& name = {}, TvnxDAParamType paramType = ptInput);

    QString Name() const { return FName; }
    void SetName(const QString& name) { FName = name; }
    TvnxDAParamType ParamType() const { return FParamType; }
    void SetParamType(TvnxDAParamType type) { FParamType = type; }
    // The type the server described (ftUnknown until prepared).
    TvnxDAFieldType DataType() const override { return FDataType; }
    void SetDataType(TvnxDAFieldType type) { FDataType = type; }
    int Scale() const { return FScale; }
    void SetScale(int scale) { FScale = scale; }

    QVariant Value() const override { return FValue; }
    void SetValue(const QVariant& value) override { FValue = value; }

private:
    QString FName;
    TvnxDAParamType FParamType;
    TvnxDAFieldType FDataType = ftUnknown;
    int FScale = 0;
    QVariant FValue;
};

class TvnxDAParams {
public:
    TvnxDAParams() = default;
    TvnxDAParams(const TvnxDAParams&) = delete;
    TvnxDAParams& operator=(const TvnxDAParams&) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    TvnxDAParam* Items(int index) const;         // throws TvnxDAError out of range
    TvnxDAParam* Vars(int index) const { return Items(index); }
    TvnxDAParam* GetItem(int index) const { return Items(index); }
    TvnxDAParam* GetVar(int index) const { return Items(index); }
    void SetItem(int index, const TvnxDAParam& source);   // copies name, direction, type and value
    void SetVar(int index, const TvnxDAParam& source) { SetItem(index, source); }
    // Names are compared without regard to case.
    TvnxDAParam* ParamByName(const QString& name) const;   // throws TvnxDAError when missing
    TvnxDAParam* ByName(const QString& name) const { return ParamByName(name); }
    TvnxDAParam* GetByName(const QString& name) const { return ParamByName(name); }
    TvnxDAParam* FindParam(const QString& name) const;     // nullptr when missing
    int IndexOf(const QString& name) const;                // -1 when missing

    TvnxDAParam* Add(const QString& name, TvnxDAParamType type = ptInput);
    void Clear();
    // Keeps the values of parameters whose names remain, drops the others,
    // adds the new ones, in the order of `names`.
    void Rebuild(const QStringList& names);

private:
    std::vector<std::unique_ptr<TvnxDAParam>> FItems;
};
