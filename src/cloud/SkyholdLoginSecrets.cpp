#include "SkyholdLoginSecrets.h"

#include <QDebug>
#include <QEventLoop>
#include <QTimer>

#include <qt5keychain/keychain.h>

namespace {

// Runs the job to its end or the wait limit; true when it finished without error.
bool runJob(QKeychain::Job &job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    bool timedOut = false;
    QTimer::singleShot(SkyholdLoginSecrets::kWaitMs, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    job.start();
    if (!finished)
        loop.exec();
    if (!finished) {
        // Otherwise the program's quit ended every loop, this wait's too.
        if (timedOut)
            qWarning() << "The system keyring did not answer in time; the password is not kept";
        else
            qWarning() << "The wait for the system keyring was ended: the program is stopping";
        return false;
    }
    return job.error() == QKeychain::NoError;
}

} // namespace

namespace SkyholdLoginSecrets {

bool store(const QString &key, const QString &secret)
{
    QKeychain::WritePasswordJob job(QString::fromLatin1(kService));
    job.setKey(key);
    job.setTextData(secret);
    if (runJob(job))
        return true;
    qWarning() << "No system keyring to keep the password in (" << job.errorString()
               << "); it is not kept";
    return false;
}

QString read(const QString &key)
{
    QKeychain::ReadPasswordJob job(QString::fromLatin1(kService));
    job.setKey(key);
    if (runJob(job))
        return job.textData();
    if (job.error() != QKeychain::EntryNotFound)
        qWarning() << "No stored password could be read from the system keyring (" << job.errorString()
                   << ")";
    return QString();
}

} // namespace SkyholdLoginSecrets
