/*
 * Interface through which a parse reports its progress and its errors.
 */
#pragma once

#include <QString>

class IParserCallback
{
public:
    virtual ~IParserCallback() = default;
    virtual void onProgress(qint64 position, qint64 size) = 0;
    virtual void onError(const QString &text) = 0;
};
