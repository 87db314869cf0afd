#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QSpacerItem;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

// The field tree at the right edge of the log analysis window: message types,
// their instances and their fields, each field with a check box. Ticking a
// field announces its path (TYPE.FIELD or TYPE.INSTANCE.FIELD, the field with
// its " [unit]" when it has one), unticking withdraws it. The panel never
// reads the store: the window hands it the store's field tree.
class DataSelection : public QWidget
{
    Q_OBJECT
public:
    explicit DataSelection(QWidget *parent = nullptr);
    ~DataSelection() override;

    // Builds the tree from a map of TYPE or TYPE.INSTANCE to field labels.
    void fillTree(const QMap<QString, QStringList> &fields);
    // Ticks or unticks the leaf of a path (through the tree, so the usual
    // signal follows) and scrolls to it.
    void handelItem(const QString &path, Qt::CheckState state);
    void enableItem(const QString &path);
    void disableItem(const QString &path);
    void enableItems(const QStringList &paths);
    // The ticked paths in ticking order; unticks them all.
    QStringList takeSelection();

    // Kept for callers outside the window's flows; nothing there uses them.
    void clearTree();
    void addItem(const QString &path);

    // The width the panel needs to show every field name whole (check box
    // and indentation included), whether its type is expanded or not.
    int fullNamesWidth() const;
    // Room kept above the search line for what the window lays over the
    // panel's top (its option boxes).
    void setTopRoom(int pixels);
    // The panel grows up to this for long names ("DesYaw [degheading]" under
    // a type and an instance): a quarter of a 1366-pixel screen.
    static constexpr int kMaximumWidth = 340;

    QStringList selection() const { return selectedItems; }
    QTreeWidget *tree() const { return treeWidget; }
    QLineEdit *searchBox() const { return lineEdit; }
    QPushButton *clearButton() const { return clearPushButton; }

signals:
    void itemEnabled(const QString &path);
    void itemDisabled(const QString &path);

public slots:
    void clearSelectionButtonClicked();
    void onItemChanged(QTreeWidgetItem *item, int column);
    void searchTextChanged(const QString &text);

private:
    QTreeWidgetItem *typeItem(const QString &typeName);

    QMap<QString, QString> prefixMap;
    QVBoxLayout *verticalLayout = nullptr;
    QLineEdit *lineEdit = nullptr;
    QTreeWidget *treeWidget = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QPushButton *clearPushButton = nullptr;
    QSpacerItem *horizontalSpacer = nullptr;
    QStringList selectedItems;
};
