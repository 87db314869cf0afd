/*
 * Builds and runs the field panel: a search line, a one-column tree of type, instance and field
 * items, and a clear button. fillTree or addItem fill the tree, with typeItem finding or creating
 * each type's top-level item. Ticking a field reaches onItemChanged, which rebuilds the field's
 * dotted path from its ancestors, keeps the path in selectedItems once, and emits itemEnabled or
 * itemDisabled. handelItem works the other way: it finds a leaf from a path and sets its check
 * state, so the same signals follow.
 */
#include "DataSelection.h"

#include "GraphTreeWidgetItem.h"
#include "LogdataStorage.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

const char *const searchHelp =
    "<!DOCTYPE html>\n<html>\n<head>\n    <title>Search Box Example</title>\n</head>\n<body>\n"
    "    <form>\n        <label for=\"search\">Search:</label>\n"
    "        <input type=\"text\" id=\"search\" name=\"search\" placeholder=\"Enter your search term...\">\n"
    "        <input type=\"submit\" value=\"Search\">\n    </form>\n</body>\n</html>\n";

// Room above the tree for the window's check boxes, which it lays over this panel.
const int checkBoxRoom = 185;

} // namespace

DataSelection::DataSelection(QWidget *parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("DataSelection"));
    resize(118, 405);
    setMaximumWidth(kMaximumWidth);
    setWindowTitle(tr("Form"));

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    QMargins margins = verticalLayout->contentsMargins();
    margins.setTop(checkBoxRoom);
    verticalLayout->setContentsMargins(margins);

    lineEdit = new QLineEdit(this);
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    lineEdit->setPlaceholderText(tr("Search"));
    verticalLayout->addWidget(lineEdit);

    treeWidget = new QTreeWidget(this);
    treeWidget->setObjectName(QStringLiteral("treeWidget"));
    treeWidget->setColumnCount(1);
    treeWidget->headerItem()->setText(0, QStringLiteral("1"));
    treeWidget->setHeaderHidden(true);
    treeWidget->setWhatsThis(tr(searchHelp));
    // Names longer than the panel scroll instead of being cut ("Roll [...").
    treeWidget->header()->setStretchLastSection(false);
    treeWidget->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    verticalLayout->addWidget(treeWidget);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    clearPushButton = new QPushButton(this);
    clearPushButton->setObjectName(QStringLiteral("clearPushButton"));
    clearPushButton->setText(tr("Clear Selection"));
    // A font, not a style sheet: a sheet would put the button back on the
    // application's palette, out of the window's theme.
    clearPushButton->setFont(QFont(QStringLiteral("Nunito"), 9));
    horizontalLayout->addWidget(clearPushButton);
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);
    verticalLayout->addLayout(horizontalLayout);

    connect(clearPushButton, &QPushButton::clicked, this, &DataSelection::clearSelectionButtonClicked);
    connect(treeWidget, &QTreeWidget::itemChanged, this, &DataSelection::onItemChanged);
    connect(lineEdit, &QLineEdit::textChanged, this, &DataSelection::searchTextChanged);
}

DataSelection::~DataSelection() = default;

void DataSelection::setTopRoom(int pixels)
{
    QMargins margins = verticalLayout->contentsMargins();
    margins.setTop(pixels);
    verticalLayout->setContentsMargins(margins);
}

// Types are matched by their whole name: "ARM" must not land under "PARM".
QTreeWidgetItem *DataSelection::typeItem(const QString &typeName)
{
    // A missing type is appended at the end of the top level; fillTree and addItem both come
    // through here, so each type appears only once.
    for (int i = 0; i < treeWidget->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = treeWidget->topLevelItem(i);
        if (item->text(0) == typeName)
            return item;
    }
    auto *item = new GraphTreeWidgetItem(QStringList{typeName});
    treeWidget->addTopLevelItem(item);
    return item;
}

void DataSelection::fillTree(const QMap<QString, QStringList> &fields)
{
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        // "BAT.0" gives the type BAT and the instance 0, while "GPS" gives only the type; keys
        // with three or more parts are dropped. For example, key "BAT.0" with label "Volt [V]"
        // builds BAT > 0 > Volt [V].
        const QStringList parts = it.key().split(QLatin1Char('.'), Qt::KeepEmptyParts);
        if (parts.size() > 2) {
            qDebug() << "Name schema mismatch dropping item.";
            continue;
        }
        QTreeWidgetItem *parent = typeItem(parts.first());
        if (parts.size() == 2) {
            auto *instance = new GraphTreeWidgetItem(QStringList{parts.at(1)});
            parent->addChild(instance);
            parent = instance;
        }
        QList<QTreeWidgetItem *> leaves;
        leaves.reserve(it.value().size());
        for (const QString &label : it.value()) {
            auto *leaf = new GraphTreeWidgetItem(QStringList{label});
            // Only leaves can be ticked; type and instance items carry no check box.
            leaf->setFlags(leaf->flags() | Qt::ItemIsUserCheckable);
            leaf->setCheckState(0, Qt::Unchecked);
            leaves << leaf;
        }
        parent->addChildren(leaves);
    }
}

int DataSelection::fullNamesWidth() const
{
    // Every item, expanded or not: its indentation, check box and whole text
    // as the tree itself would lay them out.
    const QAbstractItemModel *model = treeWidget->model();
    int widest = 0;
    std::function<void(const QModelIndex &, int)> walk = [&](const QModelIndex &parent, int depth) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            // With an indentation of 20 and a decorated root, a field under a type and an instance
            // sits at depth 3, so a 120-pixel hint gives 180.
            widest = std::max(widest, depth * treeWidget->indentation()
                                          + treeWidget->sizeHintForIndex(index).width());
            walk(index, depth + 1);
        }
    };
    // A decorated root indents even the top-level items by one step for their branch arrows, so
    // the depth starts at 1.
    walk(QModelIndex(), treeWidget->rootIsDecorated() ? 1 : 0);
    const QMargins margins = verticalLayout->contentsMargins();
    // Adds the frame on both sides, room for a vertical scroll bar whether or not it is shown, and
    // the layout's side margins.
    return widest + 2 * treeWidget->frameWidth() + treeWidget->verticalScrollBar()->sizeHint().width()
           + margins.left() + margins.right();
}

void DataSelection::onItemChanged(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(column)
    if (!item || !item->parent())
        return;
    // The path uses up to three levels: a leaf under an instance gives TYPE.INSTANCE.FIELD, and a
    // leaf directly under a type gives TYPE.FIELD.
    QString path;
    if (QTreeWidgetItem *grandparent = item->parent()->parent())
        path = grandparent->text(0) + QLatin1Char('.');
    path += item->parent()->text(0) + QLatin1Char('.') + item->text(0);
    // itemChanged also fires for changes other than the check state, so the contains test keeps a
    // path from being added or announced twice; removeOne emits only for a path that was present.
    if (item->checkState(0) == Qt::Checked) {
        if (!selectedItems.contains(path)) {
            selectedItems.append(path);
            emit itemEnabled(path);
        }
    } else if (selectedItems.removeOne(path)) {
        emit itemDisabled(path);
    }
}

void DataSelection::clearSelectionButtonClicked()
{
    // Ticked items are collected first, because unchecking them during a Checked-filtered
    // iteration would change what the iterator visits. Each uncheck goes through onItemChanged,
    // which emits itemDisabled.
    QList<QTreeWidgetItem *> ticked;
    for (QTreeWidgetItemIterator it(treeWidget, QTreeWidgetItemIterator::Checked); *it; ++it)
        ticked << *it;
    for (QTreeWidgetItem *item : qAsConst(ticked))
        item->setCheckState(0, Qt::Unchecked);
    selectedItems.clear();
}

void DataSelection::searchTextChanged(const QString &text)
{
    for (int i = 0; i < treeWidget->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = treeWidget->topLevelItem(i);
        // Empty text matches everything. Only types and their direct children are tested: a child
        // stays visible if its type matches, otherwise only if its own text matches.
        const bool matched = top->text(0).contains(text, Qt::CaseInsensitive);
        top->setHidden(!matched);
        const QList<QTreeWidgetItem *> children = top->takeChildren();
        top->addChildren(children);
        for (QTreeWidgetItem *child : children)
            child->setHidden(!matched && !child->text(0).contains(text, Qt::CaseInsensitive));
    }
}

void DataSelection::handelItem(const QString &path, Qt::CheckState state)
{
    const QStringList parts = LogdataStorage::splitFieldPath(path);
    const QString instanceKey = parts.size() == 3 ? parts.at(1) : QString();
    const QList<QTreeWidgetItem *> candidates =
        treeWidget->findItems(parts.last(), Qt::MatchExactly | Qt::MatchRecursive);
    for (QTreeWidgetItem *candidate : candidates) {
        QTreeWidgetItem *parent = candidate->parent();
        if (!parent)
            continue;
        if (parts.size() == 3 && parent->text(0) == instanceKey)
            parent = parent->parent();
        if (parent && parent->text(0) == parts.first()) {
            if (candidate->checkState(0) != state) {
                candidate->setCheckState(0, state);
                treeWidget->scrollToItem(candidate);
            }
            return;
        }
    }
    // This is logged only when items with that name exist but none sits under the path's type; a
    // name found nowhere passes silently.
    if (!candidates.isEmpty())
        qDebug() << "No item found in DataSelection::handelItem:" << path;
}

void DataSelection::enableItem(const QString &path)
{
    handelItem(path, Qt::Checked);
}

void DataSelection::disableItem(const QString &path)
{
    handelItem(path, Qt::Unchecked);
}

void DataSelection::enableItems(const QStringList &paths)
{
    for (const QString &path : paths)
        handelItem(path, Qt::Checked);
}

QStringList DataSelection::takeSelection()
{
    // Copied first, because the unticks below empty selectedItems one path at a time.
    const QStringList taken = selectedItems;
    clearSelectionButtonClicked();
    return taken;
}

void DataSelection::clearTree()
{
    // With signals blocked, clearing emits no itemChanged, so no itemDisabled goes out for paths
    // that were still ticked.
    const QSignalBlocker quiet(treeWidget);
    treeWidget->clear();
    selectedItems.clear();
}

void DataSelection::addItem(const QString &path)
{
    QString rest = path;
    // A "PREFIX:" in front of the path is stored in prefixMap, keyed by the rest of the path, and
    // then cut off.
    const int colon = rest.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        prefixMap.insert(rest.mid(colon + 1), rest.left(colon));
        rest = rest.mid(colon + 1);
    }
    const QStringList parts = LogdataStorage::splitFieldPath(rest);
    QString leafText;
    // Instance and field share one leaf: TYPE.INSTANCE.FIELD puts a leaf "INSTANCE.FIELD" directly
    // under TYPE.
    if (parts.size() == 2)
        leafText = parts.at(1);
    else if (parts.size() == 3)
        leafText = parts.at(1) + QLatin1Char('.') + parts.at(2);
    else {
        qDebug() << "Name schema mismatch dropping item.";
        return;
    }
    QTreeWidgetItem *parent = typeItem(parts.first());
    auto *leaf = new GraphTreeWidgetItem(QStringList{leafText});
    leaf->setFlags(leaf->flags() | Qt::ItemIsUserCheckable);
    leaf->setCheckState(0, Qt::Unchecked);
    parent->addChild(leaf);
    treeWidget->sortItems(0, Qt::AscendingOrder);
}
