// SPDX-License-Identifier: GPL-3.0-or-later
#include "missionsearch/missionlistmodel.h"

#include <QString>

MissionListModel::MissionListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void MissionListModel::show(const missionsearch::MissionFolder* folder, std::vector<std::uint32_t> rows)
{
    beginResetModel();
    folder_ = folder;
    rows_ = std::move(rows);
    endResetModel();
}

std::string MissionListModel::name(int row) const
{
    return folder_->name(rows_[static_cast<std::size_t>(row)]);
}

int MissionListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant MissionListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    const std::string bytes = name(index.row());
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
