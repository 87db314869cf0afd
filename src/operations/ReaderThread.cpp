#include "ReaderThread.h"

ReaderThread::ReaderThread(QObject *parent)
    : QThread(parent)
{
}
