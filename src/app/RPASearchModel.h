#pragma once

#include <QAbstractListModel>
#include <QJsonArray>
#include <QString>
#include <QVector>

// Search over the settings pages of the configuration window.
class RPASearchModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles { SearchLbl = Qt::UserRole + 1, SearchLblPath };

    static RPASearchModel *getInstance();
    ~RPASearchModel() override;

    static QString indexResource() { return QStringLiteral(":/localFiles/Skyhold_ConfigData.json"); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Loads the page index once at start-up.
    Q_INVOKABLE void readJsonData();
    const QJsonArray &pageIndex() const { return m_index; }

private:
    explicit RPASearchModel(QObject *parent = nullptr);
    static RPASearchModel *s_instance;

    struct Row {
        QString name;
        QString path;
    };
    QVector<Row> m_rows;
    QJsonArray m_index;
};
