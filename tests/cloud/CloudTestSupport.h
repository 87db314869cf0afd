/*
 * Helpers shared by the sign-in suites. pointAt writes the SimCloud's scheme, the loopback host,
 * its port and a request time limit into the settings, then has ServerApiConfig reload them, so it
 * must run before any request that should reach that server. LoginRecorder connects to
 * SkyholdLogin's signals when it is built and appends each emission to one list, so a test
 * compares the order of signals as strings. LogCatcher keeps every logged message while it exists,
 * through a static pointer that its handler reads. fileHolding and readFile look at what reached
 * the disk.
 */
#pragma once

// What the sign-in suites share: a working folder of their own, the endpoint
// configuration pointed at a SimCloud on 127.0.0.1, a recorder of
// SkyholdLogin's signals in the order they came, and a log catcher.

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>

#include "ServerApiConfig.h"
#include "SettingsHandler.h"
#include "SimCloud.h"
#include "SkyholdLogin.h"

namespace CloudTest {

// Points the station at the server, with a time limit a test can wait for.
inline void pointAt(const SimCloud &server, int timeoutMs = 30000)
{
    // All four values are written first and resetFromSettings comes last, so the configuration
    // reloads a complete endpoint rather than part of one.
    SettingsHandler *settings = SettingsHandler::getInstance();
    settings->writeKeyedValue(QString::fromLatin1(ServerApiConfig::kSchemeKey), server.scheme());
    settings->writeKeyedValue(QString::fromLatin1(ServerApiConfig::kHostKey), QStringLiteral("127.0.0.1"));
    settings->writeKeyedValue(QString::fromLatin1(ServerApiConfig::kPortKey), server.port());
    // The default limit is 30000 ms. Callers pass a shorter one, so a failing request ends within
    // the time a test waits.
    settings->writeKeyedValue(QString::fromLatin1(ServerApiConfig::kRequestTimeoutKey), timeoutMs);
    ServerApiConfig::instance()->resetFromSettings();
}

// Every signal of the login object, as "name" or "name:argument".
class LoginRecorder : public QObject
{
public:
    // Each connection uses this recorder as its context object, so Qt drops the connections when
    // the recorder is destroyed.
    explicit LoginRecorder(SkyholdLogin *login)
    {
        // Records a signal with no arguments under its bare name. The name pointer is kept inside
        // the lambda, which is safe here because every caller passes a string literal.
        auto plain = [this, login](void (SkyholdLogin::*signal)(), const char *name) {
            connect(login, signal, this, [this, name] { events << QString::fromLatin1(name); });
        };
        // Records a signal with one QString argument as "name:argument". For example, dataReady
        // with "x" becomes "dataReady:x".
        auto text = [this, login](void (SkyholdLogin::*signal)(const QString &), const char *name) {
            connect(login, signal, this, [this, name](const QString &arg) {
                events << QString::fromLatin1(name) + QLatin1Char(':') + arg;
            });
        };
        text(&SkyholdLogin::dataReady, "dataReady");
        plain(&SkyholdLogin::subscriptionChanged, "subscriptionChanged");
        plain(&SkyholdLogin::loginSuccessSignal, "loginSuccessSignal");
        plain(&SkyholdLogin::incorrectLoginMessageBox, "incorrectLoginMessageBox");
        text(&SkyholdLogin::otpDataReady, "otpDataReady");
        plain(&SkyholdLogin::otpVerifySucc, "otpVerifySucc");
        plain(&SkyholdLogin::otpExpired, "otpExpired");
        plain(&SkyholdLogin::invalidUserOTP, "invalidUserOTP");
        plain(&SkyholdLogin::failedLogin, "failedLogin");
        plain(&SkyholdLogin::userOTPSuccess, "userOTPSuccess");
        plain(&SkyholdLogin::lastDigitKey, "lastDigitKey");
        plain(&SkyholdLogin::notLastdigitkey, "notLastdigitkey");
        plain(&SkyholdLogin::invalidUserLogin, "invalidUserLogin");
        plain(&SkyholdLogin::incorrectOemLogin, "incorrectOemLogin");
        plain(&SkyholdLogin::invalidUserLoginOTP, "invalidUserLoginOTP");
        plain(&SkyholdLogin::softwareUpdateReady, "softwareUpdateReady");
        plain(&SkyholdLogin::serverBuildNO, "serverBuildNO");
        plain(&SkyholdLogin::loginUnreachable, "loginUnreachable");
        text(&SkyholdLogin::loginAnswerUnusable, "loginAnswerUnusable");
        plain(&SkyholdLogin::userDataRefused, "userDataRefused");
        // This signal carries an int, so it is connected by hand. A status of 401 is recorded as
        // "userDataFailed:401".
        connect(login, &SkyholdLogin::userDataFailed, this,
                [this](int status) { events << QStringLiteral("userDataFailed:%1").arg(status); });
    }
    // Signals are listed in the order they arrived.
    QStringList events;
};

// Everything logged while it exists.
class LogCatcher
{
public:
    // s_current is set before the handler is installed, so the first message is already caught.
    // The previous handler is kept so it can be restored. The single static pointer supports one
    // catcher at a time.
    LogCatcher() { s_current = this; m_previous = qInstallMessageHandler(&LogCatcher::handle); }
    ~LogCatcher() { qInstallMessageHandler(m_previous); s_current = nullptr; }
    // Takes the lock because the handler may append from another thread while the text is read.
    QString text() const { QMutexLocker lock(&m_mutex); return m_lines.join(QLatin1Char('\n')); }

private:
    // Messages are not passed on to the previous handler, so nothing is printed while a catcher is
    // active. Fatal messages still abort, as they would without the catcher.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (s_current) {
            QMutexLocker lock(&s_current->m_mutex);
            s_current->m_lines << message;
        }
        if (type == QtFatalMsg)
            abort();
        Q_UNUSED(context)
    }
    static inline LogCatcher *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

// Whether any file under the folder holds the text.
inline QString fileHolding(const QString &folder, const QByteArray &text)
{
    // Lists hidden entries as well, but not "." and "..". Subfolders are searched depth-first
    // through recursion.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir()) {
            const QString inside = fileHolding(entry.filePath(), text);
            // The first match found in a subfolder wins. An empty string means no file under that
            // branch holds the text.
            if (!inside.isEmpty())
                return inside;
            continue;
        }
        QFile file(entry.filePath());
        // Files that cannot be opened are skipped. Each file is read whole into memory.
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            return entry.filePath();
    }
    return QString();
}

// The file's bytes; empty when it cannot be read.
inline QByteArray readFile(const QString &path)
{
    // An empty file and a file that cannot be read both give an empty array.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace CloudTest
