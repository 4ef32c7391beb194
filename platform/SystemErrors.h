#pragma once

#include <string>

// The system's own text for an errno value, as strerror gives it in the C locale's language.
std::string systemErrorText(int error);

// The errno value that most likely stands behind a result code (ResultCodes.h); codes without a
// code of their own are errno values already.
int errnoOfResultCode(int code);

// 0 when the process may create files in folder, else why not as an errno value (EROFS for a
// read-only file system, EACCES when the folder belongs to someone else).
int writeAccessError(const std::string& folder);
