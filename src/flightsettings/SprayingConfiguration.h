#pragma once

#include <QObject>

#include "ReadDatabase.h"

// The sprayer set-up. So far only the pump output: the function written to
// SERVO9_FUNCTION, kept for the fly view's sprayer override.
class SprayingConfiguration : public QObject
{
    Q_OBJECT
public:
    static SprayingConfiguration *instance();
    ~SprayingConfiguration() override;

    // Writes SERVO9_FUNCTION = value (PARAM_SET, then the table at once) and
    // keeps the value.
    Q_INVOKABLE void setServoAsPump(int value);
    // The value last written by setServoAsPump; -1 before the first.
    Q_INVOKABLE int pumpFunction() const { return m_pumpFunction; }

private:
    explicit SprayingConfiguration(QObject *parent = nullptr);
    static SprayingConfiguration *s_instance;

    int m_pumpFunction = -1;
    ReadDatabase m_parameters;
};
