/*
 * Checks that UserDataContainer keeps at most one user-data object per class, found by identity.
 * It holds a reference to each object, shares these objects with its copies, and when removing by
 * a class id it also removes the objects of derived classes.
 */
#include "host/base/SharedPtr.h"
#include "host/base/Storable.h"
#include "host/base/UserDataContainer.h"

#include <gtest/gtest.h>

namespace {

class Info : public Storable {
    CELLORIA_IDENTITY(Info, Storable)
public:
    explicit Info(int v = 0) : value(v) {}
    int value;
};
CELLORIA_IDENTITY_ID(Info, "Info")

class DerivedInfo : public Info {
    CELLORIA_IDENTITY(DerivedInfo, Info)
};
CELLORIA_IDENTITY_ID(DerivedInfo, "DerivedInfo")

class OtherUserData : public Storable {
    CELLORIA_IDENTITY(OtherUserData, Storable)
};
CELLORIA_IDENTITY_ID(OtherUserData, "Other")

class Holder : public UserDataContainer {};

TEST(UserDataContainer, OneObjectPerClassFoundByIdentity) {
    Holder holder;
    shared::Ptr<Info> first(new Info(1));
    holder.setUserData(first.get());
    // A null object is ignored: the count stays at 2, our handle plus the holder's reference.
    holder.setUserData(nullptr);
    EXPECT_EQ(first->getRefCount(), 2);
    EXPECT_EQ(Info::narrow(holder.getUserData(Info::ID))->value, 1);
    EXPECT_EQ(holder.getUserData(OtherUserData::ID), nullptr);

    shared::Ptr<Info> second(new Info(2));
    holder.setUserData(second.get());  // the same class replaces
    EXPECT_EQ(holder.getNoUserData(), 1);
    EXPECT_EQ(first->getRefCount(), 1);
    EXPECT_EQ(Info::narrow(holder.getUserData(Info::ID))->value, 2);

    // The holder's reference is the only one taken here, since no handle is kept.
    holder.setUserData(new OtherUserData);
    shared::Ptr<DerivedInfo> derived(new DerivedInfo);
    holder.setUserData(derived.get());  // another class: kept beside
    // Three entries: second, the OtherUserData object and derived, which sits beside the Info
    // entry although it derives from Info.
    EXPECT_EQ(holder.getNoUserData(), 3);
    EXPECT_EQ(holder.getUserData(DerivedInfo::ID), derived.get());

    const Holder copy = holder;  // copies share the objects
    EXPECT_EQ(copy.getUserData(OtherUserData::ID), holder.getUserData(OtherUserData::ID));

    EXPECT_TRUE(holder.removeUserData(Info::ID));  // Info and DerivedInfo
    // Nothing of that class is left, so a second removal reports false; only the OtherUserData
    // entry remains.
    EXPECT_FALSE(holder.removeUserData(Info::ID));
    EXPECT_EQ(holder.getNoUserData(), 1);
    EXPECT_EQ(second->getRefCount(), 2);  // ours and the copy's
    holder.clearUserData();
    EXPECT_EQ(holder.getUserData(OtherUserData::ID), nullptr);
}

}  // namespace
