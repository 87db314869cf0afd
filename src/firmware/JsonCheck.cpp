/*
 * Checks JSON objects against key rules and reports the first problem found. checkKeys splits its
 * rules into a list of required names and parallel key and type lists, then runs the presence
 * check before the type check. checkFileHeader applies such rules to "fileType" and "version",
 * then compares the file type and the allowed version range. Each check stops at its first
 * failure, writes the reason to errorString and returns false; typeName supplies the type names
 * used in those messages.
 */
#include "JsonCheck.h"

QString JsonCheck::typeName(QJsonValue::Type type)
{
    switch (type) {
    case QJsonValue::Null:
        return QStringLiteral("NULL");
    case QJsonValue::Bool:
        return QStringLiteral("Bool");
    case QJsonValue::Double:
        return QStringLiteral("Double");
    case QJsonValue::String:
        return QStringLiteral("String");
    case QJsonValue::Array:
        return QStringLiteral("Array");
    case QJsonValue::Object:
        return QStringLiteral("Object");
    case QJsonValue::Undefined:
        return QStringLiteral("Undefined");
    }
    // Reached only for a type value that none of the cases above matches; its number is printed
    // instead.
    return QStringLiteral("Unknown type: %1").arg(static_cast<int>(type));
}

bool JsonCheck::checkRequiredKeys(const QJsonObject &object, const QStringList &keys,
                                  QString &errorString)
{
    // Every absent key is collected before reporting, so one message names them all: keys a, b, c
    // with only b present give "a, c".
    QStringList missing;
    for (const QString &key : keys) {
        if (!object.contains(key))
            missing.append(key);
    }
    if (missing.isEmpty())
        return true;
    errorString = QStringLiteral("The following required keys are missing: %1")
                      .arg(missing.join(QStringLiteral(", ")));
    return false;
}

bool JsonCheck::checkKeyTypes(const QJsonObject &object, const QStringList &keys,
                              const QList<QJsonValue::Type> &types, QString &errorString)
{
    // Keys and types are parallel lists matched by index; any entries past the end of the shorter
    // list are ignored.
    const int n = qMin(keys.size(), types.size());
    for (int i = 0; i < n; ++i) {
        const QString &key = keys.at(i);
        // An absent key is skipped here, so an optional key may be missing; presence is enforced
        // only by checkRequiredKeys.
        if (!object.contains(key))
            continue;
        const QJsonValue value = object.value(key);
        const QJsonValue::Type expected = types.at(i);
        // A number may be written as null by the tools that generate these files.
        if (value.type() == QJsonValue::Null && expected == QJsonValue::Double)
            continue;
        // The first mismatch ends the check, so later keys are not examined.
        if (value.type() != expected) {
            errorString = QStringLiteral("Incorrect value type - key:type:expected %1:%2:%3")
                              .arg(key, typeName(value.type()), typeName(expected));
            return false;
        }
    }
    return true;
}

bool JsonCheck::checkKeys(const QJsonObject &object, const QList<KeyRule> &rules,
                          QString &errorString)
{
    QStringList required;
    QStringList keys;
    QList<QJsonValue::Type> types;
    for (const KeyRule &rule : rules) {
        const QString key = QString::fromLatin1(rule.key);
        if (rule.required)
            required.append(key);
        keys.append(key);
        types.append(rule.type);
    }
    // Short-circuit evaluation checks types only when every required key is present, so
    // errorString holds the first failure.
    return checkRequiredKeys(object, required, errorString)
           && checkKeyTypes(object, keys, types, errorString);
}

bool JsonCheck::checkFileHeader(const QJsonObject &object, const QString &expectedFileType,
                                int lowestVersion, int highestVersion, int &version,
                                QString &errorString)
{
    const QList<KeyRule> rules = {
        {"fileType", QJsonValue::String, true},
        {"version", QJsonValue::Double, true},
    };
    if (!checkKeys(object, rules, errorString))
        return false;

    const QString fileType = object.value(QStringLiteral("fileType")).toString();
    if (fileType != expectedFileType) {
        errorString = QStringLiteral("Incorrect file type key expected:%1 actual:%2")
                          .arg(expectedFileType, fileType);
        return false;
    }
    // version is set before the range checks, so a caller also sees a rejected value. A null
    // version passes the type check and reads as 0 here, so with lowestVersion 1 it is refused as
    // no longer supported.
    version = object.value(QStringLiteral("version")).toInt();
    if (version < lowestVersion) {
        errorString = QStringLiteral("File version %1 is no longer supported").arg(version);
        return false;
    }
    if (version > highestVersion) {
        errorString = QStringLiteral("File version %1 is newer than current supported version %2")
                          .arg(version)
                          .arg(highestVersion);
        return false;
    }
    return true;
}
