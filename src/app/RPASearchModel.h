#pragma once

#include <QAbstractListModel>
#include <QJsonArray>
#include <QString>
#include <QVector>

// Search over the settings pages of the configuration window: the rows are
// the pages whose keywords hold the typed text and the vehicle's parameters
// whose names hold it, or the operator's last choices. The page index is embedded in the program; the history lives in
// the working folder and is only trusted for names the index knows (below).
class RPASearchModel : public QAbstractListModel
{
    Q_OBJECT
public:
    // SearchParam: the row is a parameter of the vehicle (its name the
    // row's name), to be shown on the parameter list.
    enum Roles { SearchLbl = Qt::UserRole + 1, SearchLblPath, SearchParam };

    // The history keeps the most recent choices, newest first.
    static constexpr int kHistoryLength = 3;
    // A short text such as "A" is in most of a vehicle's thousand names; a
    // list longer than this is no help, and a longer text narrows it.
    static constexpr int kMaxParameterResults = 20;

    static RPASearchModel *getInstance();
    ~RPASearchModel() override;

    static QString indexResource() { return QStringLiteral(":/localFiles/Skyhold_ConfigData.json"); }
    static QString historyFileName() { return QStringLiteral("search_history.json"); }
    // The page that lists every parameter and searches them by name.
    static QString parameterPagePath() { return QStringLiteral("qrc:/AdvancedParameters/AdvancedImportExport.qml"); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Sets the name (SearchLbl) or path (SearchLblPath) of an existing row;
    // false for a missing row, an invalid value or another role.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QHash<int, QByteArray> roleNames() const override;

    // Loads the page index once at start-up.
    Q_INVOKABLE void readJsonData();
    const QJsonArray &pageIndex() const { return m_index; }

    // Replaces the rows by the pages with a keyword that contains lbl
    // (letter case ignored), once each, in index order. An empty index
    // leaves the rows as they are.
    Q_INVOKABLE void searchRPALbl(const QString &lbl);
    // Appends the names among the vehicle's that hold lbl (letter case
    // ignored) as parameter rows: the name equal to lbl first, then the
    // others in alphabetical order, at most kMaxParameterResults of them.
    // An empty lbl adds none.
    Q_INVOKABLE void addParameterResults(const QString &lbl, const QStringList &vehicleNames);
    // Appends the remembered choices to the rows. The history file is
    // outside the program: a path read from it would be loaded as a page,
    // so an entry counts only when its name is a page of the index, and the
    // row takes the index's path for it.
    Q_INVOKABLE void loadLastSearches();
    // Puts the choice in front of the history (equal entries are kept) and
    // keeps the newest kHistoryLength; the file is replaced whole or not at
    // all. False when it could not be written.
    Q_INVOKABLE bool storeSearchHistory(const QString &searchName, const QString &searchPath);
    // Appends a row unless one has the same name (the path of that row
    // stays). Always true.
    Q_INVOKABLE bool addSearchedLbl(const QString &lbl, const QString &lblPath);
    Q_INVOKABLE void clearSearchLbl();

    // The index's path of a page name; empty when the index has no such page.
    Q_INVOKABLE QString indexPathOf(const QString &name) const;

private:
    explicit RPASearchModel(QObject *parent = nullptr);
    static RPASearchModel *s_instance;

    struct Row {
        QString name;
        QString path;
        bool parameter = false;
    };
    QVector<Row> m_rows;
    QJsonArray m_index;
};
