// CMaterialData: copies keep every field, the two orders of the material lists.
#include <gtest/gtest.h>

#include "nexcore/acstring.h"
#include "nexcore/material.h"
#include "nexcore/tdptrlist.h"

#include <string>
#include <vector>

namespace {

// Fills only the fields the two orders read: the item text, the number and the row. The name is
// there so the result can be read.
CMaterialData material(const char* name, const char* item, int id, int row) {
    CMaterialData m;
    m.name = name;
    m.item = item;
    m.id = id;
    m.row = row;
    return m;
}

// Sorts heap copies of `items` in a TDPtrList with the given comparison and returns their names in
// the resulting order. The input vector is never reordered.
std::vector<std::string> names_after(int (*order)(const CMaterialData*, const CMaterialData*),
                                     const std::vector<CMaterialData>& items) {
    TDPtrList<CMaterialData> list(1);
    for (const auto& m : items) list.Append(new CMaterialData(m));
    list.QuickSort(order);
    std::vector<std::string> names;
    list.ForEachItem([&](const CMaterialData* m) { names.push_back(m->name); });
    return names;
}

TEST(MaterialData, CopyKeepsColoursMapsAndPlace) {
    CMaterialData m;
    m.SetDifColor({0.1f, 0.2f, 0.3f}, 0.9f);
    m.SetAmbColor({0.4f, 0.5f, 0.6f}, 0.7f);
    m.SetSpeColor({1, 1, 0}, 0.25f);
    m.SetBumMap({"bump.png", 0.5f, 2, 3, 0.1f, 0.2f, TMaterialMap::kCrop | TMaterialMap::kObjectScale});
    m.library = "a.qzk";
    m.row = 7;
    // The copy must compare equal as a whole and field by field below. Flags 6 is the combined
    // value of the two flags passed to SetBumMap.
    CMaterialData copy = m;
    EXPECT_EQ(copy, m);
    EXPECT_TRUE(copy.HasBumMap());
    EXPECT_EQ(copy.diffuse.g, 0.2f);
    EXPECT_EQ(copy.diffuse_factor, 0.9f);
    EXPECT_EQ(copy.bum_map.flags, 6);
    EXPECT_FALSE(CMaterialData().HasBumMap());
}

TEST(MaterialData, OrdersByItemThenNumberAndByNumberThenRow) {
    // GBK item texts compare by bytes: "木" (C4 BE) sorts before "石" (CA AF); equal items keep
    // their numbers' order.
    const std::string wood = TACString(L"木材").str(), stone = TACString(L"石材").str();
    const std::vector<CMaterialData> items = {material("s2", stone.c_str(), 5, 0), material("w9", wood.c_str(), 9, 1),
                                              material("s1", stone.c_str(), 2, 2), material("a", "", 7, 3),
                                              material("w1", wood.c_str(), 1, 4), material("w1b", wood.c_str(), 1, 5)};
    // Item order puts the empty item "a" first, then wood before stone. Within wood the numbers
    // run 1, 1, 9; within stone 2, 5.
    EXPECT_EQ(names_after(CMaterialData::SortByItem, items),
              (std::vector<std::string>{"a", "w1", "w1b", "w9", "s1", "s2"}));
    // Number order gives 1, 1, 2, 5, 7, 9. The two records with number 1 come out by row, 4 before
    // 5.
    EXPECT_EQ(names_after(CMaterialData::SortByID, items),
              (std::vector<std::string>{"w1", "w1b", "s1", "s2", "a", "w9"}));
}

}  // namespace
