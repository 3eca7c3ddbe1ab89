// SPDX-License-Identifier: GPL-3.0-or-later
// The rows of one of Trovel's lists: the matching names of a MissionFolder, turned into text
// only for the rows that the view shows.
#pragma once

#include "missionsearch/missionlisting.h"

#include <QAbstractListModel>

#include <cstdint>
#include <string>
#include <vector>

class MissionListModel : public QAbstractListModel {
public:
    explicit MissionListModel(QObject* parent = nullptr);

    // Shows the rows of folder (which must outlive them, unchanged, or be shown anew).
    void show(const missionsearch::MissionFolder* folder, std::vector<std::uint32_t> rows);
    void clear() { show(nullptr, {}); }
    // The native name shown in row; the row must exist.
    std::string name(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const missionsearch::MissionFolder* folder_ = nullptr;
    std::vector<std::uint32_t> rows_;
};
