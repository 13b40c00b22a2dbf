#pragma once
// Small decisions of the session that depend on text alone.
#include <QString>

namespace SesionReglas {

// Whether a statement goes to the select dataset: its first six characters,
// after leading blanks and control characters, are SELECT in any case.
// Comments, parentheses and common table expressions therefore are not selects.
bool EsSentenciaSelect(const QString& sql);

// The stored procedure that draws identifiers of a logical name (exact,
// case-sensitive); empty for an unknown name.
QString ProcedimientoGenId(const QString& nombreLogico);

} // namespace SesionReglas
