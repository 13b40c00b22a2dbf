#pragma once
// How many companies a run converts at the same time (TvnxDatosConversion::Paralelo).
#include <QString>

// The most a front end accepts.
inline constexpr int MaximoEmpresasALaVez = 64;

// The command line's default for a machine of ANucleos cores: one company per
// two cores, at least 2 (1 on a single core), at most 8.
int EmpresasALaVezPredeterminado(int ANucleos);

// Backups through the Firebird 3.0 server at a time (TvnxDatosConversion::
// RespaldosALaVez) when AEmpresasALaVez companies restore at once on a machine
// of ANucleos cores: as many as restore, but no more than the command line's
// default companies for those cores (one per two cores, at least 2, at most
// 8; 1 on a single core). At least 1.
int RespaldosALaVezPredeterminado(int ANucleos, int AEmpresasALaVez);

// The window's: the machine-wide setting "EmpresasALaVez" under
// \Software\Velantix\ConversionFirebird5 (a whole number from 1 to
// MaximoEmpresasALaVez); the command line's default for this machine's cores
// when it is missing or anything else.
int EmpresasALaVezVentana();

// The window's backups at a time (TvnxDatosConversion::RespaldosALaVez): the
// machine-wide setting "RespaldosALaVez" beside "EmpresasALaVez" (a whole
// number from 1 to MaximoEmpresasALaVez fixes it); 0, the pace measured as the
// command line's default measures it, when it is missing or anything else.
int RespaldosALaVezVentana();
