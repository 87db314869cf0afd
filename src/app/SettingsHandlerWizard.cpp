// The setup wizard's share of the settings file: its run state as a keyed
// element and the initial-setup flag in the fixed element 4.
#include "SettingsHandler.h"

#include "SharedFile.h"

#include <QDebug>
#include <QJsonObject>

#include <cmath>

namespace {
const QString kIndexKey = QStringLiteral("currentVizardIndex");
const QString kTasksKey = QStringLiteral("completedTasks");
const QString kPausedKey = QStringLiteral("isPaused");
const QString kProgressKey = QStringLiteral("isWizardIsInProgress");
const QString kInitialSetupKey = QStringLiteral("initialSetupFlag");
const QString kDroneKey = QStringLiteral("droneId");

bool isWizardElement(const QJsonObject &o)
{
    return o.contains(kIndexKey) && o.contains(kTasksKey) && o.contains(kPausedKey)
           && o.contains(kProgressKey);
}

// A run is one drone's: the element of `droneId` holds its id; a run of no
// drone (and a run stored before runs had a drone) holds none, and is no
// drone's run but the run of no drone.
bool isRunOf(const QJsonObject &o, const QString &droneId)
{
    if (!isWizardElement(o))
        return false;
    if (droneId.isEmpty())
        return !o.contains(kDroneKey);
    return o.value(kDroneKey).isString() && o.value(kDroneKey).toString() == droneId;
}

// A whole number in int range, or 0 for anything else (fractions, texts,
// booleans), as the pages have always read them.
int wholeNumber(const QJsonValue &v, bool *ok = nullptr)
{
    const double d = v.toDouble();
    const bool whole = v.isDouble() && d == std::floor(d) && std::fabs(d) <= 2147483647.0;
    if (ok)
        *ok = whole;
    return whole ? int(d) : 0;
}

bool isTaskIndex(int index)
{
    return index >= 0 && index < SettingsHandler::kWizardTaskCount;
}

QVariantMap wizardState(int index, const QVariantList &tasks, bool paused, bool inProgress)
{
    return {{kIndexKey, index}, {kTasksKey, tasks}, {kPausedKey, paused}, {kProgressKey, inProgress}};
}
} // namespace

bool SettingsHandler::saveWizardState(int currentVizardIndex, const QVariantList &completedTasks,
                                      bool isPaused, bool isWizardIsInProgress, const QString &droneId)
{
    m_wizardSaveProblem.clear();
    const auto written = [this](bool ok) {
        if (!ok)
            m_wizardSaveProblem = QStringLiteral("the settings file %1 could not be written").arg(settingsFileName());
        return ok;
    };
    const storefile::WriteTurn turn(settingsFileName());
    if (!turn.held()) {
        m_wizardSaveProblem = turn.problem();
        qWarning() << "Wizard state not saved:" << turn.problem();
        return false;
    }
    QJsonArray array;
    bool exists = false;
    if (!readArrayForWriting(&array, &exists)) {
        m_wizardSaveProblem = QStringLiteral("the settings file %1 could not be read").arg(settingsFileName());
        qWarning() << "Wizard state not saved: the settings file could not be read";
        return false;
    }
    QJsonArray tasks;
    for (const QVariant &task : completedTasks)
        tasks.append(task.toInt());
    for (int i = 0; i < array.size(); ++i) {
        QJsonObject o = array.at(i).toObject();
        if (!isRunOf(o, droneId))
            continue;
        o.insert(kIndexKey, currentVizardIndex);
        o.insert(kTasksKey, tasks);
        o.insert(kPausedKey, isPaused);
        o.insert(kProgressKey, isWizardIsInProgress);
        array.replace(i, o);
        return written(writeSettingsArray(array));
    }
    QJsonObject run {{kIndexKey, currentVizardIndex},
                     {kTasksKey, tasks},
                     {kPausedKey, isPaused},
                     {kProgressKey, isWizardIsInProgress}};
    if (!droneId.isEmpty())
        run.insert(kDroneKey, droneId);
    array.append(run);
    return written(writeSettingsArray(array));
}

QVariantMap SettingsHandler::resumeWizardState(const QString &droneId)
{
    bool ok = false;
    bool exists = false;
    const QJsonArray array = readSettingsArray(&ok, &exists);
    if (!exists)
        return wizardState(0, {}, false, false);
    if (!ok) {
        qWarning() << "Could not open file for reading:" << settingsFileName();
        return {};
    }
    for (const QJsonValue &value : array) {
        const QJsonObject o = value.toObject();
        if (!isRunOf(o, droneId))
            continue;
        const int index = wholeNumber(o.value(kIndexKey));
        QVariantList tasks;
        for (const QJsonValue &task : o.value(kTasksKey).toArray()) {
            bool whole = false;
            const int t = wholeNumber(task, &whole);
            // A task the list does not have would mark no row, or a wrong one.
            if (whole && isTaskIndex(t))
                tasks.append(t);
        }
        return wizardState(isTaskIndex(index) ? index : 0, tasks, o.value(kPausedKey).toBool(false),
                           o.value(kProgressKey).toBool(false));
    }
    return wizardState(0, {}, false, false);
}

void SettingsHandler::setSoftwareInitialSetupFlag(int initialSetupFlag)
{
    m_initialSetupFlag = initialSetupFlag;
    writeFixedValue(InitialSetupFlagElement, kInitialSetupKey, initialSetupFlag);
}

int SettingsHandler::getSoftwareInitialSetupFlag()
{
    m_initialSetupFlag = wholeNumber(readFixedValue(InitialSetupFlagElement, kInitialSetupKey));
    return m_initialSetupFlag;
}
