#include "FirmwareUploader.h"

FirmwareUploader *FirmwareUploader::s_instance = nullptr;

FirmwareUploader *FirmwareUploader::instance()
{
    if (!s_instance)
        s_instance = new FirmwareUploader();
    return s_instance;
}

FirmwareUploader::FirmwareUploader(QObject *parent)
    : QObject(parent)
{
}

FirmwareUploader::~FirmwareUploader()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
