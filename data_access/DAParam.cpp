/*
 * Keeps statement parameters in owned, ordered slots found by a case-insensitive linear name
 * search; SetItem and Rebuild work on the existing objects, so pointers to parameters stay valid
 * as long as their names survive.
 */
#include "DAParam.h"

#include "DAErrors.h"

#include <QStringList>

TvnxDAParam::TvnxDAParam(const QString& name, TvnxDAParamType paramType) : FName(name), FParamType(paramType) {}

TvnxDAParam* TvnxDAParams::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw TvnxDAError(QStringLiteral("Índice de parámetro fuera de rango (%1).").arg(index));
    return FItems[static_cast<size_t>(index)].get();
}

void TvnxDAParams::SetItem(int index, const TvnxDAParam& source)
{
    // Copies into the existing object rather than replacing it, so pointers already handed out see
    // the new values.
    TvnxDAParam* target = Items(index);
    target->SetName(source.Name());
    target->SetParamType(source.ParamType());
    target->SetDataType(source.DataType());
    target->SetScale(source.Scale());
    target->SetValue(source.Value());
}

int TvnxDAParams::IndexOf(const QString& name) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->Name().compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

TvnxDAParam* TvnxDAParams::FindParam(const QString& name) const
{
    const int index = IndexOf(name);
    return index < 0 ? nullptr : FItems[static_cast<size_t>(index)].get();
}

TvnxDAParam* TvnxDAParams::ParamByName(const QString& name) const
{
    TvnxDAParam* param = FindParam(name);
    if (param == nullptr)
        throw TvnxDAError(QStringLiteral("No se encontró el parámetro '%1'.").arg(name));
    return param;
}

TvnxDAParam* TvnxDAParams::Add(const QString& name, TvnxDAParamType type)
{
    FItems.push_back(std::make_unique<TvnxDAParam>(name, type));
    return FItems.back().get();
}

void TvnxDAParams::Clear() { FItems.clear(); }

void TvnxDAParams::Rebuild(const QStringList& names)
{
    std::vector<std::unique_ptr<TvnxDAParam>> rebuilt;
    for (const QString& name : names) {
        const int existing = IndexOf(name);
        if (existing >= 0) {
            // Erasing after the move lets a name listed twice get a fresh parameter the second
            // time. Example: items A=1, B=2 and names b, C give B=2 (keeping its stored spelling)
            // then a new C; A is destroyed.
            rebuilt.push_back(std::move(FItems[static_cast<size_t>(existing)]));
            FItems.erase(FItems.begin() + existing);
        } else {
            rebuilt.push_back(std::make_unique<TvnxDAParam>(name));
        }
    }
    FItems = std::move(rebuilt);
}
