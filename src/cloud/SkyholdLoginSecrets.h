#pragma once

#include <QString>

// The operator's password in the desktop's secret service (the system
// keyring), never in a file or settings store. Each call waits for the
// service on a local event loop, at most kWaitMs. Where no secret service
// runs, nothing is kept: store answers false and read the empty text, each
// with one log line that names no secret. No plain-text fallback exists.
namespace SkyholdLoginSecrets {

constexpr int kWaitMs = 5000;
// Entries of the station in the secret service.
constexpr const char *kService = "SkyholdConfig";
constexpr const char *kLoginPasswordKey = "Credentials/password";
constexpr const char *kSystemPasswordKey = "SkyholdPassword";

bool store(const QString &key, const QString &secret);
QString read(const QString &key);

} // namespace SkyholdLoginSecrets
