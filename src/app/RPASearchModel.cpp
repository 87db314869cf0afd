#include "RPASearchModel.h"

#include "AppResources.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

RPASearchModel *RPASearchModel::s_instance = nullptr;

RPASearchModel *RPASearchModel::getInstance()
{
    if (!s_instance)
        s_instance = new RPASearchModel();
    return s_instance;
}

RPASearchModel::RPASearchModel(QObject *parent) : QAbstractListModel(parent)
{
    initAppResources();
}

RPASearchModel::~RPASearchModel()
{
    if (s_instance == this)
        s_instance = nullptr;
}

int RPASearchModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

QVariant RPASearchModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return QVariant();
    const Row &row = m_rows.at(index.row());
    if (role == SearchLbl)
        return row.name;
    if (role == SearchLblPath)
        return row.path;
    return QVariant();
}

QHash<int, QByteArray> RPASearchModel::roleNames() const
{
    return {{SearchLbl, "SearchLbl"}, {SearchLblPath, "SearchLblPath"}};
}

void RPASearchModel::readJsonData()
{
    QFile file(indexResource());
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &err);
    if (doc.isNull())
        qWarning() << "Error loading JSON:" << err.errorString() << "@" << err.offset;
    m_index = doc.object().value(QStringLiteral("Skyhold_Config")).toArray();
}
