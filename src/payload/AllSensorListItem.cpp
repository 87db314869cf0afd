/*
 * Builds a parentless row whose seven texts are stored in the given order: kind, sensor, then five
 * values. No signal fires during construction.
 */
#include "AllSensorListItem.h"

AllSensorListItem::AllSensorListItem(const QString &sensorName, const QString &specificSenName,
                                     const QString &label1, const QString &label2, const QString &label3,
                                     const QString &label4, const QString &label5)
    : QObject(nullptr), m_texts {sensorName, specificSenName, label1, label2, label3, label4, label5}
{
}
