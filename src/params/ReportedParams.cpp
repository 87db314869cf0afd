#include "ReportedParams.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include "MySerialPort.h"
#include "ReadDatabase.h"

namespace {

// Lives as long as the link manager whose signals it records.
class Recorder : public QObject
{
public:
    explicit Recorder(MySerialPort *link) : QObject(link)
    {
        // What the vehicle reported before recording began: a table entry
        // carries a type only once the vehicle's PARAM_VALUE gave one.
        for (int i = 0; i < link->paramTableSize(); ++i) {
            const QString name = link->paramNameText(i);
            bool ok = false;
            const float v = link->paramValueText(i).toFloat(&ok);
            if (!name.isEmpty() && ok && !link->paramTypeText(i).isEmpty())
                m_values.insert(name, ReadDatabase::exactValueAt(i, v));
        }
        connect(link, &MySerialPort::paramUpdated, this, [this, link](const QString &name, float v) {
            // The link's last value is exact where the signal's float is not
            // (a 32-bit integer).
            const double exact = link->getRequestedParam();
            m_values.insert(name, float(exact) == v ? exact : double(v));
        });
        connect(link, &MySerialPort::vehicleLinkClosed, this, [this] { m_values.clear(); });
    }

    QHash<QString, double> m_values;
};

Recorder *recorder()
{
    static QPointer<Recorder> s_recorder;
    if (!s_recorder)
        s_recorder = new Recorder(MySerialPort::getInstance());
    return s_recorder;
}

} // namespace

namespace ReportedParams {

void ensureRecording()
{
    recorder();
}

bool value(const QString &name, double *value)
{
    const auto it = recorder()->m_values.constFind(name);
    if (it == recorder()->m_values.constEnd())
        return false;
    *value = it.value();
    return true;
}

} // namespace ReportedParams
