#include "ParamTables.h"

#include <QChar>

#include <algorithm>
#include <cmath>
#include <limits>

QList<int> ParamTables::indexes() const
{
    QList<int> list = m_names.keys();
    std::sort(list.begin(), list.end());
    return list;
}

void ParamTables::insert(int index, const QString &name, const QString &value, const QString &count,
                         const QString &type)
{
    const auto old = m_names.constFind(index);
    if (old != m_names.constEnd() && old.value() != name && m_indexByName.value(old.value(), -1) == index)
        m_indexByName.remove(old.value());
    m_names.insert(index, name);
    m_indexByName.insert(name, index);
    m_values.insert(index, value);
    if (!count.isNull())
        m_counts.insert(index, count);
    m_types.insert(index, type);
}

void ParamTables::remove(int index)
{
    const QString name = m_names.value(index);
    if (m_indexByName.value(name, -1) == index)
        m_indexByName.remove(name);
    m_names.remove(index);
    m_values.remove(index);
    m_counts.remove(index);
    m_types.remove(index);
}

void ParamTables::clear()
{
    m_names.clear();
    m_values.clear();
    m_counts.clear();
    m_types.clear();
    m_indexByName.clear();
}

void ParamTables::setValue(const QString &name, double value)
{
    const bool exact = !std::isfinite(value) || std::trunc(value) == value
                       || std::fabs(value) > double(std::numeric_limits<float>::max());
    const QString text = QString::number(exact ? value : double(float(value)), 'g', 10);
    const int index = indexOf(name);
    if (index >= 0) {
        m_values.insert(index, text);
        return;
    }
    int free = m_names.size();
    while (m_names.contains(free))
        ++free;
    insert(free, name, text, QString(), QString());
}

QString ParamTables::valueToText(double exact)
{
    // Values from the vehicle may be anything; an integer part that a
    // 64-bit integer cannot hold has no decimal digits to spell out.
    const double limit = double(9.0e18f);
    if (!std::isfinite(exact) || std::fabs(exact) >= limit)
        return QString::number(exact, 'g', 10);
    // A whole number keeps all its digits: an integer parameter of
    // 2147483647 is not the float 2147483648. For a value that came as a
    // float this is the same text as the float's.
    if (std::trunc(exact) == exact) {
        const auto whole = static_cast<long long>(std::fabs(exact));
        const QString digits = QString::number(whole);
        return exact < 0 && whole != 0 ? QLatin1Char('-') + digits : digits;
    }
    const float value = static_cast<float>(exact);
    if (qAbs(value) >= 9.0e18f)
        return QString::number(value, 'g', 10);
    // The digits are those of the magnitude, the sign goes in front: a
    // negative value keeps its fraction (-2.5, not -2).
    const float magnitude = qAbs(value);
    const auto whole = static_cast<long long>(magnitude);
    QString text = QString::number(whole) + QLatin1Char('.');
    float f = magnitude - static_cast<float>(whole);
    if (f > 0) {
        for (int i = 0; i < 20 && f > 0; ++i) {
            f = f * 10.0f;
            const int d = static_cast<int>(f);
            text.append(QLatin1Char(static_cast<char>('0' + d)));
            f = f - static_cast<float>(d);
        }
    } else {
        text.chop(1);
    }
    // Nothing but zeros is 0, never "-0".
    bool onlyZeros = true;
    for (const QChar c : qAsConst(text))
        onlyZeros = onlyZeros && (c == QLatin1Char('0') || c == QLatin1Char('.'));
    return value < 0 && !onlyZeros ? QLatin1Char('-') + text : text;
}
