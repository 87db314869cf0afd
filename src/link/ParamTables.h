#pragma once

#include <QHash>
#include <QList>
#include <QString>

// The vehicle's parameter list as the pages read it: by the vehicle's own
// index, each entry's name, value text, count and type, and the names the
// other way round. A download under way and a write undone leave gaps in
// the indexes. It holds texts only; who may change what (the vehicle's
// word, a write awaiting its echo) is the link manager's business.
class ParamTables
{
public:
    int indexOf(const QString &name) const { return m_indexByName.value(name, -1); }
    bool holds(int index) const { return m_names.contains(index); }
    QString name(int index) const { return m_names.value(index); }
    QString valueText(int index) const { return m_values.value(index); }
    QString typeText(int index) const { return m_types.value(index); }
    QString countText(int index) const { return m_counts.value(index); }
    int size() const { return m_names.size(); }
    bool isEmpty() const { return m_names.isEmpty(); }
    // The indexes that hold an entry, in ascending order.
    QList<int> indexes() const;

    // An index that held another name gives that name up. A null count
    // leaves the count held before.
    void insert(int index, const QString &name, const QString &value, const QString &count,
                const QString &type);
    void setValueText(int index, const QString &text) { m_values.insert(index, text); }
    void setTypeText(int index, const QString &text) { m_types.insert(index, text); }
    // Takes the entry at the index out of the four tables.
    void remove(int index);
    void clear();
    // Sets the value of a held name, or appends the name at the first free
    // index from the table size on (so a download's entries keep theirs),
    // with no type: only the vehicle's PARAM_VALUE says what a parameter
    // is. A whole number keeps its digits; anything else is recorded as the
    // float that goes to the vehicle.
    void setValue(const QString &name, double value);

    // The tables' number text. Whole numbers are written with all their
    // digits; any other value as the float it narrows to.
    static QString valueToText(double value);

private:
    QHash<int, QString> m_names, m_values, m_counts, m_types;
    QHash<QString, int> m_indexByName;
};
