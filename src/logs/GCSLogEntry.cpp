#include "GCSLogEntry.h"

GCSLogEntry::GCSLogEntry(QObject *parent)
    : QObject(parent)
{
}
