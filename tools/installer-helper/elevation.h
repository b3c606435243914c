// The installer's elevation, asked for only where it registers or changes the station's service: the
// default installation runs as the user who started it.
#pragma once

#include <string>

#include "report.h"

// Whether this process runs with an administrator's full rights (elevated, or UAC off for an
// administrator).
bool IsElevated();

// Runs `program` with `arguments` elevated (Windows asks for consent or an administrator's password) and
// waits for its end: its exit code; ERROR_CANCELLED with a "B" line when the elevation was refused, and
// the error's code with a "B" line when it could not start.
int RunElevated(const std::wstring& program, const std::wstring& arguments, Report& report);

// Starts `program` with `folder` as its working folder as the user who logged on, never with more rights:
// directly when this process is not elevated, else through the desktop's shell (Explorer), which runs
// unelevated; where that cannot be done, not at all ("B" line, exit 1). The installer's finish page starts
// the desktop program this way: it lies in a folder users write.
int RunUnelevated(const std::wstring& program, const std::wstring& folder, Report& report);
