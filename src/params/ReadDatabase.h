#pragma once

#include <QObject>
#include <QString>

// Reads and writes the vehicle's parameter tables held by the link manager.
class ReadDatabase : public QObject
{
    Q_OBJECT
public:
    explicit ReadDatabase(QObject *parent = nullptr);
    ~ReadDatabase() override;

    // Sets the named parameter's value in the tables (appending it when absent).
    Q_INVOKABLE void updateValueInDatabase(QString name, float value);
    // Looks the parameter up; its value is then returned by getParamValue().
    Q_INVOKABLE void readFromDatabase(QString name);
    Q_INVOKABLE float getParamValue() const { return m_paramValue; }

private:
    QString m_paramId;
    float m_paramValue = 0;
    int m_paramIndex = 0;
};
