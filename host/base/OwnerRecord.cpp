/*
 * Keeps one process-wide table, guarded by a single mutex, that maps each grid to its attached
 * record; attach, detach and find each take that lock. Each entry holds a counted reference on
 * both the grid and the record, so neither is freed while attached.
 */
#include "host/base/OwnerRecord.h"

#include <map>
#include <mutex>
#include <utility>

namespace ownerRecord {

namespace {
struct OwnerTable {
    std::mutex lock;
    std::map<const Shared*, std::pair<shared::Ptr<Shared>, shared::Ptr<OwnerRecord>>> records;
};
OwnerTable& ownerTable() {
    static OwnerTable table;
    return table;
}
}  // namespace

void attach(const Shared* grid, OwnerRecord* record) {
    if (!grid) return;
    if (!record) return detach(grid);
    OwnerTable& table = ownerTable();
    std::lock_guard<std::mutex> guard(table.lock);
    // Assigning over an existing entry takes the new references before the old pair is released.
    table.records[grid] = {shared::Ptr<Shared>(const_cast<Shared*>(grid)), shared::Ptr<OwnerRecord>(record)};
}

void detach(const Shared* grid) {
    OwnerTable& table = ownerTable();
    std::lock_guard<std::mutex> guard(table.lock);
    table.records.erase(grid);
}

const OwnerRecord* find(const Shared* grid) {
    OwnerTable& table = ownerTable();
    std::lock_guard<std::mutex> guard(table.lock);
    const auto found = table.records.find(grid);
    // The returned pointer carries no reference of its own.
    return found == table.records.end() ? nullptr : found->second.second.get();
}

}  // namespace ownerRecord
